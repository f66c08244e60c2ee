// The SQLite store: one table of (key, integer value); booleans are stored as 0 or 1.
#include "engine/Store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "engine/Log.h"
#include "engine/XdgFolders.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

constexpr const char* STORE_FILE_NAME = "progress.db";
constexpr const char* LOCK_FILE_NAME = "progress.lock";
// Opening and reading may wait this long for another program that holds the file; a
// write never waits on the frame loop: it is kept and tried again on the next frame.
constexpr int BUSY_TIMEOUT_MS = 2000;
constexpr int READ_BUSY_TIMEOUT_MS = 250;
constexpr int WRITE_BUSY_TIMEOUT_MS = 0;
// At closing, the kept changes get one last, longer wait.
constexpr int CLOSE_BUSY_TIMEOUT_MS = 2000;

// Reads give defaults and writes do nothing: used when no store file can be opened.
class UnavailableStore : public Store {
public:
    int getInteger(const std::string&, int defaultValue) override { return defaultValue; }
    void setInteger(const std::string&, int) override {}
    bool getBool(const std::string&, bool defaultValue) override { return defaultValue; }
    void setBool(const std::string&, bool) override {}
    bool isAvailable() const override { return false; }
};

class SqliteStore : public Store {
public:
    SqliteStore(sqlite3* db, sqlite3_stmt* select, sqlite3_stmt* upsert, std::string path)
        : db_(db), select_(select), upsert_(upsert), path_(std::move(path)) {}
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

    sqlite3* db_;
    sqlite3_stmt* select_;
    sqlite3_stmt* upsert_;
    std::string path_;
    std::map<std::string, sqlite3_int64> pending_;  // changes the file could not take yet
};

enum class OpenResult { Ok, Broken, CannotOpen };

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A file that is there but is no usable database (garbage, damaged pages) counts as broken;
// a folder we may not write to counts as "cannot open".
OpenResult tryOpen(const std::string& path, std::unique_ptr<Store>& out, std::string& why) {
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](OpenResult result) {
        why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return result;
    };
    if (rc != SQLITE_OK) return fail(OpenResult::CannotOpen);
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    if (sqlite3_db_readonly(db, "main") == 1) {
        why = "the file is read-only";
        sqlite3_close(db);
        return OpenResult::CannotOpen;
    }

    auto brokenOrNot = [&]() {
        const int code = sqlite3_errcode(db);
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

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& dir) {
    std::error_code ec;
    if (!dir.empty()) fs::create_directories(dir, ec);
    const std::string path = (dir.empty() ? std::string(".") : dir) + "/" + STORE_FILE_NAME;

    std::unique_ptr<Store> store;
    std::string why;
    OpenResult result = tryOpen(path, store, why);
    if (result == OpenResult::Ok) return store;
    if (result == OpenResult::CannotOpen) return unavailable(path, why);

    std::string movedTo;
    if (!moveAside(path, movedTo)) return unavailable(path, why + "; it could not be moved aside");
    log("store: %s is damaged (%s): moved aside to %s, starting a fresh one", path.c_str(),
        why.c_str(), movedTo.c_str());
    result = tryOpen(path, store, why);
    if (result == OpenResult::Ok) return store;
    return unavailable(path, why);
}

SaveFolderLock::~SaveFolderLock() {
    if (fd_ >= 0) close(fd_);
}

SaveFolderLock::Result SaveFolderLock::take(const std::string& dir) {
    std::error_code ec;
    if (!dir.empty()) fs::create_directories(dir, ec);
    const std::string path = (dir.empty() ? std::string(".") : dir) + "/" + LOCK_FILE_NAME;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return Result::NoFolder;  // the store will say it cannot be opened either
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool inUse = errno == EWOULDBLOCK;
        char buf[32] = {};
        const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
        holder_ = n > 0 ? std::atol(buf) : 0;
        close(fd);
        return inUse ? Result::InUse : Result::NoFolder;
    }
    // The holder's process number, for the message of a second game.
    const std::string pid = std::to_string(static_cast<long>(getpid())) + "\n";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // The lock holds all the same; only the message would lack the number.
    }
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
    holder_ = getpid();
    return Result::Taken;
}

std::string defaultSaveDir() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

}  // namespace engine
