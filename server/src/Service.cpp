/*
 * Answers the boards' HTTP requests. handle() charges the peer's address, splits the target,
 * checks the query and passes the request to one handler together with the calling thread's own
 * connections. A sent run is checked, stored as pending and announced to the verifier; getRun()
 * reads its state back from PostgreSQL, and postRun() calls it too when the sender asked to wait.
 * Ranks and board values come from the rank index, names and run states from PostgreSQL. The two
 * rate limiters are shared by the calling threads and take their own lock.
 */
#include "Service.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "Db.h"
#include "Index.h"
#include "Players.h"
#include "Values.h"
#include "Verifier.h"
#include "game/BoardsPlayer.h"
#include "game/RunFile.h"

namespace boards {

namespace {

using nlohmann::json;

Response answer(int status, const json& j) { return {status, j.dump()}; }
Response refuse(int status, const std::string& why) { return answer(status, {{"error", why}}); }

// Starts at 1 to skip the leading slash: "/v1/boards/classic-3/top" gives "v1", "boards",
// "classic-3", "top". A trailing slash adds an empty last part, so "/v1/health/" has three parts
// and is not taken for "/v1/health".
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t at = 1;
    while (at <= path.size()) {
        const size_t slash = path.find('/', at);
        parts.push_back(
            path.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    return parts;
}

// A whole number query value within [lo, hi]; `fallback` when absent, nullopt when bad.
std::optional<int> queryInt(const std::string& query, const std::string& name, int lo, int hi,
                            int fallback) {
    size_t at = 0;
    while (at < query.size()) {
        const size_t amp = query.find('&', at);
        const std::string pair =
            query.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
        const size_t eq = pair.find('=');
        // The first pair with this name decides and later ones are not looked at. A name without
        // '=' is passed over, as if absent.
        if (eq != std::string::npos && pair.substr(0, eq) == name) {
            const std::string v = pair.substr(eq + 1);
            // Nine digits at most, so std::stoi cannot overflow: 999999999 still fits an int. An
            // empty value or a sign is bad rather than absent: "wait=" gives nullopt, while no
            // "wait" at all gives the fallback.
            if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
            const int n = std::stoi(v);
            if (n < lo || n > hi) return std::nullopt;
            return n;
        }
        if (amp == std::string::npos) break;
        at = amp + 1;
    }
    return fallback;
}

json entryJson(const Entry& e) {
    return {{"rank", e.rank}, {"player", e.player}, {"name", e.name}, {"value", e.value}};
}

// At most 18 digits, so that std::stoll on an accepted id stays within 64 bits.
bool isDigits(const std::string& s) {
    return !s.empty() && s.size() < 19 && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

// Refills the caller's bucket by the time since its last call, then takes one token or refuses.
// With a rate of 1 and a burst of 60, an idle caller gets 60 calls at once and then one a second.
// A refused call takes no token, but its refill is still kept.
bool RateLimiter::allow(const std::string& who) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    // Forget the full buckets now and then: they would allow the same as a new one.
    if (buckets_.size() > 100000) {
        std::erase_if(buckets_, [&](const auto& kv) {
            return kv.second.tokens +
                       rate_ * std::chrono::duration<double>(now - kv.second.at).count() >=
                   burst_;
        });
    }
    auto [it, fresh] = buckets_.try_emplace(who, Bucket{burst_, now});
    Bucket& b = it->second;
    // A new bucket starts full, so only a known one is refilled; the cap keeps a long pause from
    // saving up more than one burst.
    if (!fresh) {
        b.tokens =
            std::min(burst_, b.tokens + rate_ * std::chrono::duration<double>(now - b.at).count());
        b.at = now;
    }
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

// The burst is at least 1: allow() needs a whole token, so a bucket capped at 0.5 would refuse
// every call. The limit for a key is given per minute and divided by 60; the default of 60 makes
// one token a second.
Service::Service(std::string conninfo, RedisPlace redis, Verifier* verifier, Limits limits)
    : conninfo_(std::move(conninfo)),
      redis_(std::move(redis)),
      verifier_(verifier),
      limits_(limits),
      perKey_(limits.runsPerMinutePerKey / 60.0, std::max(1.0, limits.runsPerMinutePerKey)),
      perAddress_(limits.requestsPerSecondPerAddress,
                  std::max(1.0, limits.requestsPerSecondPerAddress)) {}

Service::~Service() = default;

// The connection lives as long as its thread and is used by no other, so handlers need no lock
// around it. The owner is compared because thread_local variables are shared by all Service
// objects on a thread: one with another conninfo must not get this connection.
Db& Service::db() {
    thread_local std::unique_ptr<Db> mine;
    thread_local const Service* owner = nullptr;
    if (!mine || owner != this) {
        mine = std::make_unique<Db>(conninfo_);
        owner = this;
    }
    return *mine;
}

// Kept by the same rule as db(), with the Redis place instead of the conninfo.
Index& Service::index() {
    thread_local std::unique_ptr<Index> mine;
    thread_local const Service* owner = nullptr;
    if (!mine || owner != this) {
        mine = std::make_unique<Index>(redis_);
        owner = this;
    }
    return *mine;
}

Response Service::handle(const Request& r) {
    // Charged before anything is parsed, so refused and malformed requests count against the
    // address too.
    if (!perAddress_.allow(r.address)) return refuse(429, "too many requests from this address");
    const size_t q = r.target.find('?');
    const std::string path = r.target.substr(0, q);
    const std::string query = q == std::string::npos ? "" : r.target.substr(q + 1);
    const std::vector<std::string> p = splitPath(path);
    if (p.size() < 2 || p[0] != "v1") return refuse(404, "no such resource");
    // Checked for each route, also those that do not wait: a bad "wait" on a board's top is a 400
    // as well.
    const std::optional<int> wait = queryInt(query, "wait", 0, limits_.maxWaitSeconds, 0);
    if (!wait) return refuse(400, "wait must be 0 to " + std::to_string(limits_.maxWaitSeconds));

    if (p.size() == 2 && p[1] == "health") {
        if (r.method != "GET") return refuse(405, "GET only");
        return health(db(), index());
    }
    if (p[1] == "runs") {
        if (p.size() == 2) {
            if (r.method != "POST") return refuse(405, "POST only");
            return postRun(db(), r, *wait);
        }
        // An id that is not a plain number is answered as an unknown run below, so getRun() can
        // convert it without a check of its own.
        if (p.size() == 3 && isDigits(p[2])) {
            if (r.method != "GET") return refuse(405, "GET only");
            return getRun(db(), p[2], *wait);
        }
        return refuse(404, "no such run");
    }
    // Only runs can be sent; from here on the remaining routes read.
    if (r.method != "GET") return refuse(405, "GET only");
    if (p[1] == "players" && p.size() == 3) return player(db(), index(), p[2]);
    if (p[1] == "boards" && p.size() >= 4) {
        // Only one of the eight board names gets past this, so top() and around() pass the name on
        // unchecked.
        if (!boardIndex(p[2])) return refuse(404, "no such board");
        if (p.size() == 4 && p[3] == "top") {
            const std::optional<int> n = queryInt(query, "n", 1, 100, 10);
            if (!n) return refuse(400, "n must be 1 to 100");
            return top(index(), p[2], *n);
        }
        if (p.size() == 5 && p[3] == "around") {
            const std::optional<int> n = queryInt(query, "n", 0, 50, 5);
            if (!n) return refuse(400, "n must be 0 to 50");
            return around(index(), p[2], p[4], *n);
        }
    }
    return refuse(404, "no such resource");
}

// Both stores are asked even when the first fails, so the body tells which one is away. The build
// is the one a run must carry to be accepted by postRun().
Response Service::health(Db& db, Index& index) {
    const bool pg = db.exec("SELECT 1").ok;
    const bool redis = index.ping();
    return answer(
        pg && redis ? 200 : 503,
        {{"ok", pg && redis}, {"postgres", pg}, {"redis", redis}, {"build", RunFile::buildId()}});
}

Response Service::postRun(Db& db, const Request& r, int waitSeconds) {
    if (!r.contentEncoding.empty() && r.contentEncoding != "identity")
        return refuse(415, "bodies are taken uncompressed only");
    if (r.body.size() > limits_.maxBodyBytes) return refuse(413, "the body is too large");
    // With exceptions turned off, bad JSON comes back as a discarded value and is answered with a
    // 400.
    const json j = json::parse(r.body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return refuse(400, "the body is not a JSON object");
    // Must come before the reads below: operator[] on a const json needs the key to be there, and
    // converting a value that is not a string throws.
    for (const char* field : {"player", "name", "run", "signature"}) {
        if (!j.contains(field) || !j[field].is_string())
            return refuse(400, std::string("\"") + field + "\" is missing or not a text");
    }
    const std::string keyText = j["player"], name = j["name"], runText = j["run"],
                      signature = j["signature"];
    const std::optional<PlayerKey> key = parseKey(keyText);
    if (!key) return refuse(400, "\"player\" is not a public key");
    const std::string keyLower = keyHex(*key);
    std::string why;
    if (!validName(name, why)) return refuse(400, why);
    // The message is built from the key text as it was sent, while the limiter, the binding check
    // and the store use the one spelling keyHex() gives.
    if (!signatureValid(*key, signature, runMessage(keyText, name, runText)))
        return refuse(401, "the signature does not match the player's key");
    // Charged only after the signature holds, so a request that merely names a key uses up nothing
    // of that player's allowance. Runs refused further down have already spent their token.
    if (!perKey_.allow(keyLower)) return refuse(429, "too many runs from this player");
    const std::optional<RunFile> run = RunFile::parse(runText, why);
    if (!run) return refuse(422, why);
    if (run->build != RunFile::buildId())
        return refuse(422, "runs of " + run->build + " are not played here");
    // Its random start must come from the sender's key: another player's run re-signed
    // would play differently from there.
    if (!runbinding::startIsBound(keyLower, {run->random.seed, run->random.draws, run->nonce}, why))
        return refuse(422, why);
    // The run's content, whoever sends it: one run counts once.
    const std::string digest = digestHex(run->toJson());
    Rows pending = db.exec("SELECT count(*) FROM runs WHERE status = 'pending'");
    if (!pending.ok) return refuse(503, "the store is not reachable");
    // With the default limit, a run is still taken when 9999 wait and refused when 10000 do.
    if (std::stoll(pending.at(0, 0)) >= limits_.maxPending)
        return refuse(503, "too many runs wait for verification; send it again later");
    // The stored body is run->toJson(), the same text the digest covers, and it is what the
    // verifier replays later.
    Rows added = db.exec(
        "INSERT INTO runs (player, name, digest, endless, level, speed, claimed, body) VALUES ($1, "
        "$2, $3, $4, $5, $6, $7, $8) ON CONFLICT (digest) DO NOTHING RETURNING id",
        {keyLower, name, digest, run->endless ? "true" : "false", std::to_string(run->level),
         std::to_string(run->speed), std::to_string(run->score), run->toJson()});
    if (!added.ok) return refuse(503, "the store is not reachable");
    // No returned row means the digest is already in runs, pending or verified. A rejected run's
    // row was deleted by the verifier, so sending that run again is not a conflict here.
    if (added.size() == 0) return refuse(409, "this run has been sent before");
    const std::string id = added.at(0, 0);
    // Only after the row is stored, so that a thread woken by it can find the run. Without a
    // verifier the run just stays pending.
    if (verifier_) verifier_->poke();
    if (waitSeconds == 0) return answer(202, {{"id", std::stoll(id)}, {"status", "pending"}});
    // getRun() answers 200 for each state it finds, and the lines below turn that into the result
    // of sending: verified stays 200, rejected becomes 422, still pending becomes 202. An error
    // answer has no "status" and passes through unchanged.
    Response state = getRun(db, id, waitSeconds);
    // A refused run answers as a refusal.
    const json s = json::parse(state.body, nullptr, false);
    if (s.is_object() && s.value("status", "") == "rejected")
        return refuse(422, s.value("reason", ""));
    if (s.is_object() && s.value("status", "") == "pending") state.status = 202;
    return state;
}

// Looks the run up again after each wait until it is decided or the time is over. With waitSeconds
// 0 it looks once and answers at once.
Response Service::getRun(Db& db, const std::string& id, int waitSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    for (;;) {
        // Read before the query: a verdict committed after the query then shows as a changed
        // generation, and the wait below returns at once instead of sleeping through it.
        const uint64_t seen = verifier_ ? verifier_->generation() : 0;
        Rows run = db.exec("SELECT status, score, won FROM runs WHERE id = $1", {id});
        if (!run.ok) return refuse(503, "the store is not reachable");
        if (run.size() == 1 && run.at(0, 0) == "verified")
            return answer(200, {{"id", std::stoll(id)},
                                {"status", "verified"},
                                {"score", std::stoll(run.at(0, 1))},
                                {"won", run.at(0, 2) == "t"}});
        // A rejection is noted and the run's row deleted in one transaction, so once the row is
        // gone its reason can already be read. An id in neither table was never given out or is no
        // longer kept.
        if (run.size() == 0) {
            Rows no = db.exec("SELECT reason FROM rejections WHERE run_id = $1", {id});
            if (!no.ok) return refuse(503, "the store is not reachable");
            if (no.size() == 0) return refuse(404, "no such run");
            return answer(
                200, {{"id", std::stoll(id)}, {"status", "rejected"}, {"reason", no.at(0, 0)}});
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0 || !verifier_)
            return answer(200, {{"id", std::stoll(id)}, {"status", "pending"}});
        // The generation moves for any run, so a wake-up may concern another one and the loop asks
        // again. The cap of a second also finds a verdict written by another process, which would
        // not move this generation.
        verifier_->waitForProgress(seen, static_cast<int>(std::min<int64_t>(left, 1000)));
    }
}

Response Service::player(Db& db, Index& index, const std::string& playerText) {
    const std::optional<PlayerKey> key = parseKey(playerText);
    if (!key) return refuse(400, "not a public key");
    const std::string k = keyHex(*key);
    // A player is known from the first verified run; before it, by the runs waiting.
    Rows who = db.exec(
        "SELECT name FROM players WHERE key = $1 UNION ALL (SELECT name FROM runs WHERE player = "
        "$1 ORDER BY id DESC LIMIT 1)",
        {k});
    if (!who.ok) return refuse(503, "the store is not reachable");
    if (who.size() == 0) return refuse(404, "no such player");
    // Only runs still to be decided are counted, so "waiting" falls as verdicts arrive.
    Rows waiting =
        db.exec("SELECT count(*) FROM runs WHERE player = $1 AND status = 'pending'", {k});
    if (!waiting.ok) return refuse(503, "the store is not reachable");
    json boardsJson = json::object();
    for (int b = 0; b < BOARD_COUNT; ++b) {
        const std::optional<Entry> e = index.rankOf(boardName(b), k);
        // No entry at all means the index failed, and the whole answer is refused rather than
        // given with gaps. Rank 0 means the player is not on that board, which becomes null.
        if (!e) return refuse(503, "the rank index is not reachable");
        boardsJson[boardName(b)] =
            e->rank == 0 ? json(nullptr) : json{{"rank", e->rank}, {"value", e->value}};
    }
    return answer(200, {{"player", k},
                        {"name", who.at(0, 0)},
                        {"waiting", std::stoll(waiting.at(0, 0))},
                        {"boards", boardsJson}});
}

Response Service::top(Index& index, const std::string& board, int n) {
    const auto entries = index.top(board, n);
    if (!entries) return refuse(503, "the rank index is not reachable");
    json list = json::array();
    for (const Entry& e : *entries) list.push_back(entryJson(e));
    return answer(200, {{"board", board}, {"entries", list}});
}

Response Service::around(Index& index, const std::string& board, const std::string& playerText,
                         int n) {
    const std::optional<PlayerKey> key = parseKey(playerText);
    if (!key) return refuse(400, "not a public key");
    // The index is asked with keyHex()'s spelling, the one the runs were stored under, however the
    // key was written in the path.
    const auto entries = index.around(board, keyHex(*key), n);
    if (!entries) return refuse(503, "the rank index is not reachable");
    json list = json::array();
    for (const Entry& e : *entries) list.push_back(entryJson(e));
    return answer(200, {{"board", board}, {"player", keyHex(*key)}, {"entries", list}});
}

}  // namespace boards
