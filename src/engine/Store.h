// Persistent store of integers and booleans by string key (SQLite).
//
// Every write is one committed transaction (synchronous=FULL, WAL) before the call returns,
// so a value survives the process being killed right after. Keys are always bound as
// parameters. A store that cannot be opened or is corrupt is moved aside (renamed with a
// ".broken-<time>" suffix, never deleted) with a log line, and a fresh one is used. If no
// store can be opened at all (a read-only folder), reads give defaults, writes do nothing,
// and this is said once in the log.
#pragma once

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
    // Writes are durable already; kept for callers that flush explicitly.
    virtual void flush() {}
    virtual bool isAvailable() const = 0;
};

// Opens (or creates) "<dir>/progress.db". `dir` is created when missing.
std::unique_ptr<Store> openSqliteStore(const std::string& dir);
// The default folder: $XDG_DATA_HOME/tessellon, else ~/.local/share/tessellon.
std::string defaultSaveDir();

}  // namespace engine
