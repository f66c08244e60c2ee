// Db: one PostgreSQL connection (libpq). Every statement takes its values as parameters:
// no text from a request is ever put into SQL. The connection string may list several
// servers (host=a,b port=x,y target_session_attrs=read-write): a lost connection, or one to
// a server that turned standby, is made again to the one that is the primary then.
#pragma once

#include <libpq-fe.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace boards {

// A result's rows as text (NULL as nullopt).
struct Rows {
    std::vector<std::vector<std::optional<std::string>>> rows;
    bool ok = false;
    std::string error;
    size_t size() const { return rows.size(); }
    const std::string& at(size_t r, size_t c) const { return *rows[r][c]; }
};

class Db {
public:
    explicit Db(std::string conninfo);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Connects (again) when not connected; false when the server cannot be reached.
    bool connect();
    bool connected() const;
    const std::string& conninfo() const { return conninfo_; }
    // Runs one statement with text parameters ($1, $2, ...).
    Rows exec(const std::string& sql, const std::vector<std::optional<std::string>>& params = {});
    // Streams the rows of `copy` (a COPY ... TO STDOUT in text format) to `line`, one line
    // each without its newline; false when the copy failed or `line` said stop.
    bool copyOut(const std::string& copy, const std::function<bool(std::string_view)>& line);
    // Creates the tables when missing.
    bool migrate(std::string& why);

private:
    std::string conninfo_;
    PGconn* conn_ = nullptr;
};

}  // namespace boards
