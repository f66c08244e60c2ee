// The SQLite store: one table of (key, integer value); booleans are stored as 0 or 1.
#include "engine/store/Store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/XdgFolders.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

constexpr const char* STORE_FILE_NAME = "progress.db";
constexpr const char* LOCK_FILE_NAME = "progress.lock";
// Opening waits for another program that holds the file (StoreOpenWait), reading this
// long; a write never waits on the frame loop: it is kept and tried again on the next frame.
constexpr int BUSY_TIMEOUT_MS = 2000;
constexpr int READ_BUSY_TIMEOUT_MS = 250;
constexpr int WRITE_BUSY_TIMEOUT_MS = 0;
// At closing, the kept changes get one last, longer wait.
constexpr int CLOSE_BUSY_TIMEOUT_MS = 2000;

// Reads give defaults and writes do nothing: used when no store file can be opened.
class UnavailableStore : public Store {
public:
    explicit UnavailableStore(bool held = false) : held_(held) {}
    bool heldElsewhere() const override { return held_; }
    int getInteger(const std::string&, int defaultValue) override { return defaultValue; }
    void setInteger(const std::string&, int) override {}
    bool getBool(const std::string&, bool defaultValue) override { return defaultValue; }
    void setBool(const std::string&, bool) override {}
    bool isAvailable() const override { return false; }

private:
    bool held_;
};

struct OpenWaiting;
enum class OpenResult { Ok, Broken, CannotOpen, Held };
OpenResult tryOpen(const std::string& path, std::unique_ptr<Store>& out, std::string& why,
                   OpenWaiting& waiting);
bool makeAgain(const std::string& path, std::unique_ptr<Store>& out, std::string& why);

class SqliteStore : public Store {
public:
    SqliteStore(sqlite3* db, sqlite3_stmt* select, sqlite3_stmt* upsert, std::string path)
        : db_(db), select_(select), upsert_(upsert), path_(std::move(path)) {
        rememberFile();
    }
    ~SqliteStore() override {
        if (!pending_.empty()) {
            sqlite3_busy_timeout(db_, CLOSE_BUSY_TIMEOUT_MS);
            if (!writePending()) {
                log("store: %zu changes could not be written to %s (the file is still held by "
                    "another "
                    "program): they are lost",
                    pending_.size(), path_.c_str());
            }
        }
        sqlite3_finalize(select_);
        sqlite3_finalize(upsert_);
        sqlite3_close(db_);
    }

    int getInteger(const std::string& key, int defaultValue) override {
        sqlite3_int64 v = 0;
        return read(key, v) ? static_cast<int>(v) : defaultValue;
    }
    void setInteger(const std::string& key, int value) override { write(key, value); }
    bool getBool(const std::string& key, bool defaultValue) override {
        sqlite3_int64 v = 0;
        return read(key, v) ? v != 0 : defaultValue;
    }
    void setBool(const std::string& key, bool value) override { write(key, value ? 1 : 0); }
    void flush() override {
        if (pending_.empty()) return;
        sqlite3_busy_timeout(db_, WRITE_BUSY_TIMEOUT_MS);
        if (writePending())
            log("store: the changes kept while %s was held are written", path_.c_str());
    }
    bool isAvailable() const override { return true; }

private:
    bool read(const std::string& key, sqlite3_int64& out) {
        // A change not yet in the file is the value.
        if (auto it = pending_.find(key); it != pending_.end()) {
            out = it->second;
            return true;
        }
        sqlite3_busy_timeout(db_, READ_BUSY_TIMEOUT_MS);
        sqlite3_reset(select_);
        sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(select_);
        bool found = false;
        if (rc == SQLITE_ROW) {
            out = sqlite3_column_int64(select_, 0);
            found = true;
        } else if (rc != SQLITE_DONE) {
            log("store: reading \"%s\" from %s failed: %s", key.c_str(), path_.c_str(),
                sqlite3_errmsg(db_));
        }
        sqlite3_reset(select_);
        sqlite3_clear_bindings(select_);
        return found;
    }

    // Outside an explicit transaction each statement is its own committed transaction, so
    // the value is on disk (synchronous=FULL) when step returns. While another program holds
    // the file the change is kept (the last value of each key) and written with the kept
    // ones on a later write or flush, so that the frame loop never waits for the file.
    void write(const std::string& key, sqlite3_int64 value) {
        followThePath();
        sqlite3_busy_timeout(db_, WRITE_BUSY_TIMEOUT_MS);
        if (!pending_.empty()) {
            pending_[key] = value;
            writePending();
            return;
        }
        const int rc = upsert(key, value);
        if (rc == SQLITE_DONE) return;
        if (isBusy(rc)) {
            pending_[key] = value;
            log("store: %s is held by another program: changes are kept and written when it lets "
                "go",
                path_.c_str());
            return;
        }
        log("store: writing \"%s\" to %s failed: %s", key.c_str(), path_.c_str(),
            sqlite3_errmsg(db_));
    }

    static bool isBusy(int rc) {
        return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
    }

    int upsert(const std::string& key, sqlite3_int64 value) {
        sqlite3_reset(upsert_);
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(upsert_, 2, value);
        const int rc = sqlite3_step(upsert_);
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
        return rc;
    }

    // All kept changes in one transaction; true when they are in the file. A failure other
    // than the file being held drops them with a log line, as a single write would.
    bool writePending() {
        int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            for (const auto& [key, value] : pending_) {
                rc = upsert(key, value);
                if (rc != SQLITE_DONE) break;
            }
            if (rc == SQLITE_DONE) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_OK) {
            pending_.clear();
            return true;
        }
        if (isBusy(rc)) return false;
        log("store: writing %zu kept changes to %s failed: %s", pending_.size(), path_.c_str(),
            sqlite3_errmsg(db_));
        pending_.clear();
        return false;
    }

    // The file this connection has open, to tell it from whatever is at the path later.
    void rememberFile() {
        struct stat st {};
        if (stat(path_.c_str(), &st) == 0) {
            device_ = st.st_dev;
            inode_ = st.st_ino;
        }
    }

    // The save folder removed or the file replaced while the game runs: the connection
    // still writes to the old file, which nobody will ever open again. Before a write the
    // path is looked at; when it no longer holds the open file, everything the open file
    // holds is written to a store made at the path again, and the game goes on with that.
    void followThePath() {
        struct stat st {};
        if (stat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) return;
        std::map<std::string, sqlite3_int64> all;
        sqlite3_stmt* every = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT key, value FROM kv", -1, &every, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(every) == SQLITE_ROW) {
                const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(every, 0));
                if (k) all[k] = sqlite3_column_int64(every, 1);
            }
        }
        sqlite3_finalize(every);
        for (const auto& [key, value] : pending_) all[key] = value;

        std::unique_ptr<Store> fresh;
        std::string why;
        if (!makeAgain(path_, fresh, why)) {
            if (!pathLost_)
                log("store: %s was removed or replaced while the game ran, and cannot be made "
                    "again (%s): progress is kept in the old file until it can",
                    path_.c_str(), why.c_str());
            pathLost_ = true;
            return;
        }
        log("store: %s was removed or replaced while the game ran: the progress (%zu values) "
            "is written there again",
            path_.c_str(), all.size());
        pathLost_ = false;
        auto* other = static_cast<SqliteStore*>(fresh.get());
        std::swap(db_, other->db_);
        std::swap(select_, other->select_);
        std::swap(upsert_, other->upsert_);
        device_ = other->device_;
        inode_ = other->inode_;
        fresh.reset();  // closes the old file
        pending_ = std::move(all);
        sqlite3_busy_timeout(db_, WRITE_BUSY_TIMEOUT_MS);
        writePending();
    }

    sqlite3* db_;
    sqlite3_stmt* select_;
    sqlite3_stmt* upsert_;
    std::string path_;
    std::map<std::string, sqlite3_int64> pending_;  // changes the file could not take yet
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool pathLost_ = false;  // said once while the path cannot be made again
};

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// While opening, a file held by another program is waited for up to the deadline, a try
// every few milliseconds; the first wait is said in the log.
struct OpenWaiting {
    const std::string* path;
    const StoreOpenWait* wait;
    std::chrono::steady_clock::time_point deadline;
    int attempts = 0;
};

constexpr int OPEN_RETRY_MS = 5;

extern "C" int waitWhileOpening(void* context, int) {
    auto* w = static_cast<OpenWaiting*>(context);
    if (std::chrono::steady_clock::now() >= w->deadline) return 0;
    if (++w->attempts == 1) {
        log("store: %s is held by another program: waiting for it (at most %d s)", w->path->c_str(),
            (w->wait->milliseconds + 999) / 1000);
    }
    if (w->wait->onRetry) {
        w->wait->onRetry(w->attempts);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(OPEN_RETRY_MS));
    }
    return 1;
}

bool isBusyCode(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// A file that is there but is no usable database (garbage, damaged pages) counts as broken;
// a folder we may not write to counts as "cannot open"; a file another program held until
// the deadline as "held".
OpenResult tryOpen(const std::string& path, std::unique_ptr<Store>& out, std::string& why,
                   OpenWaiting& waiting) {
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](OpenResult result) {
        why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return result;
    };
    if (rc != SQLITE_OK) return fail(OpenResult::CannotOpen);
    sqlite3_busy_handler(db, waitWhileOpening, &waiting);
    if (sqlite3_db_readonly(db, "main") == 1) {
        why = "the file is read-only";
        sqlite3_close(db);
        return OpenResult::CannotOpen;
    }

    auto brokenOrNot = [&]() {
        const int code = sqlite3_errcode(db);
        if (isBusyCode(code)) return OpenResult::Held;
        return (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) ? OpenResult::Broken
                                                                 : OpenResult::CannotOpen;
    };
    // journal_mode answers the mode it ended in; anything but "wal" means no durable store.
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr) != SQLITE_OK)
        return fail(brokenOrNot());
    rc = sqlite3_step(stmt);
    const bool wal =
        rc == SQLITE_ROW &&
        std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) == "wal";
    sqlite3_finalize(stmt);
    if (!wal) return fail(brokenOrNot());

    if (!exec(db, "PRAGMA synchronous=FULL")) return fail(brokenOrNot());

    stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) != SQLITE_OK)
        return fail(brokenOrNot());
    rc = sqlite3_step(stmt);
    const bool healthy =
        rc == SQLITE_ROW &&
        std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) == "ok";
    sqlite3_finalize(stmt);
    if (!healthy && isBusyCode(rc)) return fail(OpenResult::Held);
    if (!healthy) {
        why = "integrity check failed";
        sqlite3_close(db);
        return OpenResult::Broken;
    }

    if (!exec(db,
              "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT "
              "NULL)")) {
        return fail(brokenOrNot());
    }
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?1", -1, &select, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(db,
                           "INSERT INTO kv (key, value) VALUES (?1, ?2) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                           -1, &upsert, nullptr) != SQLITE_OK) {
        sqlite3_finalize(select);
        sqlite3_finalize(upsert);
        return fail(brokenOrNot());
    }
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);  // the store sets its own waits from here
    out = std::make_unique<SqliteStore>(db, select, upsert, path);
    return OpenResult::Ok;
}

// Renames the store and its journal files to "<path>.broken-<time>[-n]"; never deletes.
bool moveAside(const std::string& path, std::string& movedTo) {
    const std::string base =
        path + ".broken-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string target = base;
    std::error_code ec;
    for (int n = 1; fs::exists(target, ec) && n < 1000; ++n)
        target = base + "-" + std::to_string(n);
    fs::rename(path, target, ec);
    if (ec) return false;
    // A journal left beside a fresh database would be replayed into it: move it along.
    for (const char* suffix : {"-wal", "-shm"}) {
        if (fs::exists(path + suffix, ec)) fs::rename(path + suffix, target + suffix, ec);
    }
    movedTo = target;
    return true;
}

std::unique_ptr<Store> unavailable(const std::string& path, const std::string& why) {
    log("store: cannot open %s (%s): progress will not be saved in this run", path.c_str(),
        why.c_str());
    return std::make_unique<UnavailableStore>();
}

// A store made at `path` again (its folder too), without waiting for a held file.
bool makeAgain(const std::string& path, std::unique_ptr<Store>& out, std::string& why) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    const StoreOpenWait noWait{0, {}};
    OpenWaiting waiting{&path, &noWait, std::chrono::steady_clock::now()};
    return tryOpen(path, out, why, waiting) == OpenResult::Ok;
}

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& dir, const StoreOpenWait& wait) {
    std::error_code ec;
    if (!dir.empty()) fs::create_directories(dir, ec);
    const std::string path = (dir.empty() ? std::string(".") : dir) + "/" + STORE_FILE_NAME;
    OpenWaiting waiting{
        &path, &wait,
        std::chrono::steady_clock::now() + std::chrono::milliseconds(wait.milliseconds)};
    auto held = [&] {
        log("store: %s was held by another program for %d s: progress cannot be saved in this "
            "run",
            path.c_str(), (wait.milliseconds + 999) / 1000);
        return std::make_unique<UnavailableStore>(true);
    };

    std::unique_ptr<Store> store;
    std::string why;
    OpenResult result = tryOpen(path, store, why, waiting);
    if (result == OpenResult::Ok) {
        if (waiting.attempts > 0) log("store: %s is free: progress is saved", path.c_str());
        return store;
    }
    if (result == OpenResult::Held) return held();
    if (result == OpenResult::CannotOpen) return unavailable(path, why);

    std::string movedTo;
    if (!moveAside(path, movedTo)) return unavailable(path, why + "; it could not be moved aside");
    log("store: %s is damaged (%s): moved aside to %s, starting a fresh one", path.c_str(),
        why.c_str(), movedTo.c_str());
    result = tryOpen(path, store, why, waiting);
    if (result == OpenResult::Ok) return store;
    if (result == OpenResult::Held) return held();
    return unavailable(path, why);
}

SaveFolderLock::~SaveFolderLock() {
    if (fd_ >= 0) close(fd_);
}

SaveFolderLock::Result SaveFolderLock::take(const std::string& dir) {
    std::error_code ec;
    if (!dir.empty()) fs::create_directories(dir, ec);
    path_ = (dir.empty() ? std::string(".") : dir) + "/" + LOCK_FILE_NAME;
    problem_.clear();
    // Whatever is at the path is the lock: a link is not followed (it could point at any
    // file, which would be cut and written), and only a regular file is one. Opened without
    // blocking, so that a FIFO put there cannot stop the game.
    constexpr int FLAGS = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = open(path_.c_str(), O_RDWR | O_CREAT | FLAGS, 0644);
    bool writable = fd >= 0;
    // A lock file of another user's may still be read, and a lock held on it all the same.
    if (fd < 0 && errno == EACCES) fd = open(path_.c_str(), O_RDONLY | FLAGS);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if (lstat(path_.c_str(), &st) != 0) {
            // Nothing there and nothing can be made (a read-only place): the store will say
            // it cannot be opened either, and nothing would be saved for a second game to lose.
            return Result::NoFolder;
        }
        problem_ = S_ISLNK(st.st_mode) ? "is a link"
                   : S_ISDIR(st.st_mode)
                       ? "is a folder"
                       : std::string("cannot be opened (") + std::strerror(err) + ")";
        return Result::Refused;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        problem_ = "is not a regular file";
        return Result::Refused;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Whatever the reason, a lock that cannot be taken is a folder in use, never a free one.
        char buf[32] = {};
        const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
        holder_ = n > 0 ? std::atol(buf) : 0;
        close(fd);
        return Result::InUse;
    }
    // The holder's process number, for the message of a second game.
    const std::string pid = std::to_string(static_cast<long>(getpid())) + "\n";
    if (writable && (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) < 0)) {
        // The lock holds all the same; only the message would lack the number.
    }
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
    holder_ = getpid();
    return Result::Taken;
}

std::string defaultSaveDir() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

}  // namespace engine
