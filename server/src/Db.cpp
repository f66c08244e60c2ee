#include "Db.h"

namespace boards {

namespace {

// In one transaction under a lock of its own: services starting together make the tables
// once (CREATE ... IF NOT EXISTS alone races with itself).
const char* const SCHEMA = R"sql(
BEGIN;
SELECT pg_advisory_xact_lock(7301);
CREATE TABLE IF NOT EXISTS players (
    key text PRIMARY KEY CHECK (key ~ '^[0-9a-f]{64}$'),
    name text NOT NULL,
    created timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE IF NOT EXISTS runs (
    id bigserial PRIMARY KEY,
    player text NOT NULL,
    name text NOT NULL,
    digest text NOT NULL UNIQUE,
    endless boolean NOT NULL,
    level integer NOT NULL,
    speed integer NOT NULL,
    claimed integer NOT NULL,
    body text NOT NULL,
    status text NOT NULL DEFAULT 'pending',
    score integer,
    won boolean,
    received timestamptz NOT NULL DEFAULT now(),
    verified timestamptz
);
CREATE INDEX IF NOT EXISTS runs_pending ON runs (id) WHERE status = 'pending';
CREATE INDEX IF NOT EXISTS runs_player ON runs (player);
CREATE TABLE IF NOT EXISTS rejections (
    id bigserial PRIMARY KEY,
    run_id bigint NOT NULL,
    player text NOT NULL,
    digest text NOT NULL,
    reason text NOT NULL,
    at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS rejections_run ON rejections (run_id);
CREATE TABLE IF NOT EXISTS board_values (
    board text NOT NULL,
    player text NOT NULL REFERENCES players(key),
    value integer NOT NULL,
    PRIMARY KEY (board, player)
);
COMMIT;
)sql";

}  // namespace

Db::Db(std::string conninfo) : conninfo_(std::move(conninfo)) {}

Db::~Db() {
    if (conn_) PQfinish(conn_);
}

bool Db::connected() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

bool Db::connect() {
    if (connected()) return true;
    if (conn_) PQfinish(conn_);
    conn_ = PQconnectdb(conninfo_.c_str());
    return connected();
}

Rows Db::exec(const std::string& sql, const std::vector<std::optional<std::string>>& params) {
    Rows out;
    if (!connect()) {
        out.error = conn_ ? PQerrorMessage(conn_) : "no connection";
        return out;
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
    PGresult* res = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                 values.data(), nullptr, nullptr, 0);
    const ExecStatusType st = PQresultStatus(res);
    out.ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
    if (!out.ok) out.error = PQresultErrorMessage(res);
    // A server that was the primary when connected and is a standby now (failed over
    // under us): the connection is made again, to whichever server leads now.
    const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
    const bool readOnly = state && std::string(state) == "25006";
    if (st == PGRES_TUPLES_OK) {
        const int n = PQntuples(res), m = PQnfields(res);
        out.rows.resize(static_cast<size_t>(n));
        for (int r = 0; r < n; ++r) {
            auto& row = out.rows[static_cast<size_t>(r)];
            row.reserve(static_cast<size_t>(m));
            for (int c = 0; c < m; ++c) {
                if (PQgetisnull(res, r, c))
                    row.emplace_back(std::nullopt);
                else
                    row.emplace_back(std::string(PQgetvalue(res, r, c),
                                                 static_cast<size_t>(PQgetlength(res, r, c))));
            }
        }
    }
    PQclear(res);
    // A lost connection is made again on the next statement.
    if (!out.ok && (readOnly || PQstatus(conn_) != CONNECTION_OK)) {
        PQfinish(conn_);
        conn_ = nullptr;
    }
    return out;
}

bool Db::copyOut(const std::string& copy, const std::function<bool(std::string_view)>& line) {
    if (!connect()) return false;
    PGresult* res = PQexec(conn_, copy.c_str());
    const bool started = PQresultStatus(res) == PGRES_COPY_OUT;
    PQclear(res);
    if (!started) return false;
    bool ok = true;
    for (;;) {
        char* buf = nullptr;
        const int n = PQgetCopyData(conn_, &buf, 0);
        if (n < 0) break;  // -1: done; -2: failed (told by the result below)
        // Every row is read to the end even after a stop, so the connection stays usable.
        if (ok && !line(std::string_view(buf, n > 0 && buf[n - 1] == '\n' ? n - 1 : n))) ok = false;
        PQfreemem(buf);
    }
    for (PGresult* r; (r = PQgetResult(conn_)) != nullptr;) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK) ok = false;
        PQclear(r);
    }
    if (PQstatus(conn_) != CONNECTION_OK) {
        PQfinish(conn_);
        conn_ = nullptr;
        ok = false;
    }
    return ok;
}

bool Db::migrate(std::string& why) {
    if (!connect()) {
        why = conn_ ? PQerrorMessage(conn_) : "no connection";
        return false;
    }
    PGresult* res = PQexec(conn_, SCHEMA);
    const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    if (!ok) why = PQresultErrorMessage(res);
    PQclear(res);
    // A failed step leaves the transaction open: it is ended, not kept.
    if (!ok) PQclear(PQexec(conn_, "ROLLBACK"));
    return ok;
}

}  // namespace boards
