// Persistent store of integers and booleans by string key (SQLite).
//
// Every write is one committed transaction (synchronous=FULL, WAL) before the call returns,
// so a value survives the process being killed right after. The one exception: while
// another program holds the file's write lock, a write does not wait for it (the frame loop
// must not stall); the change is kept, read back from memory, and written by flush() (every
// frame) once the file is free, or at closing after a last wait, with a log line either way. Keys
// are always bound as parameters. A store that cannot be opened or is corrupt is moved aside
// (renamed with a
// ".broken-<time>" suffix, never deleted) with a log line, and a fresh one is used. If no
// store can be opened at all (a read-only folder), reads give defaults, writes do nothing,
// and this is said once in the log.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {

class Store {
public:
    virtual ~Store() = default;
    virtual int getInteger(const std::string& key, int defaultValue = 0) = 0;
    virtual void setInteger(const std::string& key, int value) = 0;
    virtual bool getBool(const std::string& key, bool defaultValue = false) = 0;
    virtual void setBool(const std::string& key, bool value) = 0;
    // Writes the changes kept while another program held the file (the frame loop calls it
    // every frame); nothing to do when there are none: every other write is durable already.
    virtual void flush() {}
    virtual bool isAvailable() const = 0;
    // True when another program held the file all the while the store tried to open it:
    // nothing of this run is saved. The player is told on screen, and the run's exit
    // status is EXIT_UNSAVED.
    virtual bool heldElsewhere() const { return false; }
    static constexpr int EXIT_UNSAVED = 1;
};

// How long opening waits for a file another program holds (a backup tool, another
// program's open transaction), trying again every few milliseconds; `onRetry` (tests) is
// called before each try after the first.
struct StoreOpenWait {
    int milliseconds = 10000;
    std::function<void(int attempt)> onRetry;
};

// Opens (or creates) "<dir>/progress.db". `dir` is created when missing.
std::unique_ptr<Store> openSqliteStore(const std::string& dir, const StoreOpenWait& wait = {});
// One save folder, one game: a claim on "<dir>/progress.lock" for as long as the object
// lives (an advisory lock; the system lets go of it when the process ends, kill -9 too).
// A second game on the same folder would read, change and write back the same coins.
class SaveFolderLock {
public:
    // The program's exit status when the folder is taken by another game.
    static constexpr int EXIT_IN_USE = 4;
    enum class Result {
        Taken,     // this process holds the folder now
        InUse,     // another process holds it (holder() tells which, 0 when unknown)
        NoFolder,  // no lock file can be made (a read-only place): nothing to claim
        Refused,   // something that is no lock file is at its path (problem() says what)
    };
    SaveFolderLock() = default;
    ~SaveFolderLock();
    SaveFolderLock(const SaveFolderLock&) = delete;
    SaveFolderLock& operator=(const SaveFolderLock&) = delete;
    // Creates `dir` when missing.
    Result take(const std::string& dir);
    long holder() const { return holder_; }
    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }

private:
    int fd_ = -1;
    std::string path_, problem_;
    long holder_ = 0;
};

// The default folder: $XDG_DATA_HOME/tessellon, else ~/.local/share/tessellon.
std::string defaultSaveDir();

}  // namespace engine
