#include "Index.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "Db.h"
#include "Values.h"

namespace boards {

namespace {

struct ReplyFree {
    void operator()(redisReply* r) const {
        if (r) freeReplyObject(r);
    }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

// One command with binary-safe arguments.
Reply command(redisContext* ctx, const std::vector<std::string>& args) {
    if (!ctx) return nullptr;
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (const std::string& a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
    }
    return Reply(static_cast<redisReply*>(
        redisCommandArgv(ctx, static_cast<int>(argv.size()), argv.data(), lens.data())));
}

bool isError(const Reply& r) { return !r || r->type == REDIS_REPLY_ERROR; }

// Queues `commands` pipelined (collect sends them and reads their replies).
bool send(redisContext* ctx, const std::vector<std::vector<std::string>>& commands) {
    for (const auto& args : commands) {
        std::vector<const char*> argv;
        std::vector<size_t> lens;
        for (const std::string& a : args) {
            argv.push_back(a.data());
            lens.push_back(a.size());
        }
        if (redisAppendCommandArgv(ctx, static_cast<int>(argv.size()), argv.data(), lens.data()) !=
            REDIS_OK)
            return false;
    }
    // Written out by the first redisGetReply.
    return true;
}

// Reads `count` replies; false at the first error.
bool collect(redisContext* ctx, size_t count) {
    for (size_t c = 0; c < count; ++c) {
        void* raw = nullptr;
        if (redisGetReply(ctx, &raw) != REDIS_OK) return false;
        Reply r(static_cast<redisReply*>(raw));
        if (isError(r)) return false;
    }
    return true;
}

}  // namespace

std::string boardKey(const std::string& board) { return "board:" + board; }

namespace {

std::optional<std::pair<std::string, int>> hostPort(const std::string& text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    const std::string port = text.substr(colon + 1);
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int n = std::stoi(port);
    if (n <= 0 || n > 65535) return std::nullopt;
    return std::make_pair(text.substr(0, colon), n);
}

redisContext* open(const std::string& host, int port, timeval connectTimeout) {
    redisContext* c = redisConnectWithTimeout(host.c_str(), port, connectTimeout);
    if (c && !c->err) {
        redisSetTimeout(c, timeval{2, 0});
        return c;
    }
    if (c) redisFree(c);
    return nullptr;
}

void drop(redisContext*& c) {
    if (c) redisFree(c);
    c = nullptr;
}

bool usable(redisContext* c) { return c && !c->err; }

// The first field of ROLE: "master", "slave" or "sentinel".
std::string role(redisContext* c) {
    Reply r = command(c, {"ROLE"});
    if (isError(r) || r->type != REDIS_REPLY_ARRAY || r->elements == 0 ||
        r->element[0]->type != REDIS_REPLY_STRING)
        return "";
    return std::string(r->element[0]->str, r->element[0]->len);
}

}  // namespace

std::optional<RedisPlace> RedisPlace::direct(const std::string& address) {
    const auto hp = hostPort(address);
    if (!hp) return std::nullopt;
    RedisPlace p;
    p.host = hp->first;
    p.port = hp->second;
    return p;
}

std::optional<RedisPlace> RedisPlace::watched(const std::string& sentinels,
                                              const std::string& master) {
    RedisPlace p;
    p.master = master;
    size_t at = 0;
    while (at <= sentinels.size()) {
        const size_t comma = sentinels.find(',', at);
        const auto hp =
            hostPort(sentinels.substr(at, comma == std::string::npos ? comma : comma - at));
        if (!hp) return std::nullopt;
        p.sentinels.push_back(*hp);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    if (master.empty() || p.sentinels.empty()) return std::nullopt;
    return p;
}

Index::Index(std::string host, int port) {
    place_.host = std::move(host);
    place_.port = port;
}

Index::Index(RedisPlace place) : place_(std::move(place)) {}

Index::~Index() {
    drop(ctx_);
    drop(replica_);
}

bool Index::locate(bool replica, std::string& host, int& port) {
    for (const auto& [sentinelHost, sentinelPort] : place_.sentinels) {
        redisContext* s = open(sentinelHost, sentinelPort, timeval{0, 300000});
        if (!s) continue;
        Reply r = replica ? command(s, {"SENTINEL", "REPLICAS", place_.master})
                          : command(s, {"SENTINEL", "GET-MASTER-ADDR-BY-NAME", place_.master});
        redisFree(s);
        if (isError(r) || r->type != REDIS_REPLY_ARRAY) continue;
        if (!replica) {
            if (r->elements != 2) continue;
            host.assign(r->element[0]->str, r->element[0]->len);
            port = std::atoi(r->element[1]->str);
            return true;
        }
        // Each replica as a list of field, value: one that is not marked down.
        for (size_t i = 0; i < r->elements; ++i) {
            const redisReply* fields = r->element[i];
            std::string ip, flags;
            int p = 0;
            for (size_t f = 0; fields->type == REDIS_REPLY_ARRAY && f + 1 < fields->elements;
                 f += 2) {
                const std::string name(fields->element[f]->str, fields->element[f]->len);
                const std::string value(fields->element[f + 1]->str, fields->element[f + 1]->len);
                if (name == "ip") ip = value;
                if (name == "port") p = std::atoi(value.c_str());
                if (name == "flags") flags = value;
            }
            if (!ip.empty() && p > 0 && flags.find("down") == std::string::npos &&
                flags.find("disconnected") == std::string::npos) {
                host = ip;
                port = p;
                return true;
            }
        }
    }
    return false;
}

bool Index::connect() {
    if (usable(ctx_)) return true;
    drop(ctx_);
    std::string host = place_.host;
    int port = place_.port;
    if (!place_.sentinels.empty() && !locate(false, host, port)) return false;
    ctx_ = open(host, port, timeval{1, 0});
    if (!ctx_) return false;
    // A Sentinel may still name a primary that has just been made a replica.
    if (!place_.sentinels.empty() && role(ctx_) != "master") {
        drop(ctx_);
        return false;
    }
    const std::string address = host + ":" + std::to_string(port);
    if (everConnected_) reconnected_ = true;
    everConnected_ = true;
    connectedTo_ = address;
    drop(replica_);
    return true;
}

std::string Index::primaryAddress() const { return usable(ctx_) ? connectedTo_ : ""; }

redisContext* Index::reader() {
    if (connect()) return ctx_;
    if (place_.sentinels.empty()) return nullptr;
    if (usable(replica_)) return replica_;
    drop(replica_);
    std::string host;
    int port = 0;
    if (!locate(true, host, port)) return nullptr;
    replica_ = open(host, port, timeval{1, 0});
    return replica_;
}

void Index::checkWriteReply(const void* reply) {
    const auto* r = static_cast<const redisReply*>(reply);
    // Written to a primary made a replica meanwhile: the next write asks who leads now.
    if (r && r->type == REDIS_REPLY_ERROR && std::string(r->str, r->len).rfind("READONLY", 0) == 0)
        drop(ctx_);
}

bool Index::takeReconnected() {
    const bool was = reconnected_;
    reconnected_ = false;
    return was;
}

bool Index::ping() {
    if (!connect()) return false;
    Reply r = command(ctx_, {"PING"});
    return !isError(r);
}

bool Index::setValue(const std::string& board, const std::string& player, int32_t value) {
    if (!connect()) return false;
    // The greater stays (see rebuildAll).
    Reply r = command(ctx_, {"ZADD", boardKey(board), "GT", std::to_string(value), player});
    checkWriteReply(r.get());
    return !isError(r);
}

bool Index::setName(const std::string& player, const std::string& name) {
    if (!connect()) return false;
    Reply r = command(ctx_, {"HSET", "names", player, name});
    checkWriteReply(r.get());
    return !isError(r);
}

namespace {

// A slice of a board and its names in one round trip. KEYS: the board, the names. ARGV: the
// player ("" for the top), then how many around it (or from the top). Answers the first
// rank's index, the members and scores, and their names; false for a player not on it.
// Flagged as writing nothing, so a replica runs it too.
const char* const SLICE = R"lua(#!lua flags=no-writes
local from, to
if ARGV[1] == '' then
  from, to = 0, tonumber(ARGV[2]) - 1
else
  local at = redis.call('ZREVRANK', KEYS[1], ARGV[1])
  if not at then return false end
  from, to = math.max(0, at - tonumber(ARGV[2])), at + tonumber(ARGV[2])
end
local list = redis.call('ZREVRANGE', KEYS[1], from, to, 'WITHSCORES')
local members = {}
for i = 1, #list, 2 do members[#members + 1] = list[i] end
local names = {}
if #members > 0 then names = redis.call('HMGET', KEYS[2], unpack(members)) end
return {from, list, names}
)lua";

}  // namespace

std::optional<std::vector<Entry>> Index::slice(redisContext* ctx, const std::string& board,
                                               const std::string& player, int n) {
    Reply r =
        command(ctx, {"EVAL", SLICE, "2", boardKey(board), "names", player, std::to_string(n)});
    if (isError(r)) return std::nullopt;
    // A player not on the board.
    if (r->type == REDIS_REPLY_NIL) return std::vector<Entry>{};
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 3 ||
        r->element[0]->type != REDIS_REPLY_INTEGER || r->element[1]->type != REDIS_REPLY_ARRAY ||
        r->element[2]->type != REDIS_REPLY_ARRAY)
        return std::nullopt;
    const int64_t from = r->element[0]->integer;
    const redisReply* list = r->element[1];
    const redisReply* names = r->element[2];
    if (names->elements * 2 != list->elements) return std::nullopt;
    std::vector<Entry> out;
    out.reserve(names->elements);
    for (size_t i = 0; i < names->elements; ++i) {
        Entry e;
        e.rank = from + static_cast<int64_t>(i) + 1;
        e.player.assign(list->element[2 * i]->str, list->element[2 * i]->len);
        e.value =
            std::stoll(std::string(list->element[2 * i + 1]->str, list->element[2 * i + 1]->len));
        if (names->element[i]->type == REDIS_REPLY_STRING)
            e.name.assign(names->element[i]->str, names->element[i]->len);
        out.push_back(std::move(e));
    }
    return out;
}

template <class Read>
auto Index::reading(Read read) -> decltype(read(static_cast<redisContext*>(nullptr))) {
    // A connection that broke under the first try (its server killed, say) is made again,
    // to the primary or a replica, for one more.
    for (int attempt = 0;; ++attempt) {
        redisContext* ctx = reader();
        if (!ctx) return std::nullopt;
        auto answer = read(ctx);
        if (answer || !ctx->err || attempt == 1) return answer;
    }
}

std::optional<std::vector<Entry>> Index::top(const std::string& board, int n) {
    if (n <= 0) return std::vector<Entry>{};
    return reading([&](redisContext* ctx) { return slice(ctx, board, "", n); });
}

std::optional<Entry> Index::rankOf(const std::string& board, const std::string& player) {
    return reading([&](redisContext* ctx) { return rankIn(ctx, board, player); });
}

std::optional<Entry> Index::rankIn(redisContext* ctx, const std::string& board,
                                   const std::string& player) {
    Entry e;
    e.player = player;
    // Both asked at once: one round trip.
    if (!send(ctx, {{"ZREVRANK", boardKey(board), player}, {"ZSCORE", boardKey(board), player}}))
        return std::nullopt;
    void* raw = nullptr;
    Reply rank(redisGetReply(ctx, &raw) == REDIS_OK ? static_cast<redisReply*>(raw) : nullptr);
    raw = nullptr;
    Reply score(redisGetReply(ctx, &raw) == REDIS_OK ? static_cast<redisReply*>(raw) : nullptr);
    if (isError(rank) || isError(score)) return std::nullopt;
    if (rank->type != REDIS_REPLY_INTEGER) return e;  // not on the board
    if (score->type != REDIS_REPLY_STRING) return std::nullopt;
    e.rank = rank->integer + 1;
    e.value = std::stoll(std::string(score->str, score->len));
    return e;
}

std::optional<std::vector<Entry>> Index::around(const std::string& board, const std::string& player,
                                                int n) {
    return reading([&](redisContext* ctx) { return slice(ctx, board, player, n); });
}

int64_t Index::rebuild(Db& db) {
    if (!connect()) return -1;
    // A page of a hundred thousand takes Redis longer than a query's usual wait.
    redisSetTimeout(ctx_, timeval{120, 0});
    const int64_t total = rebuildAll(db);
    if (ctx_) redisSetTimeout(ctx_, timeval{2, 0});
    return total;
}

namespace {

// A field of COPY's text format as it was stored (PostgreSQL writes only these escapes).
std::string unescapeCopy(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            out.push_back(field[i]);
            continue;
        }
        const char c = field[++i];
        out.push_back(c == 't'   ? '\t'
                      : c == 'n' ? '\n'
                      : c == 'r' ? '\r'
                      : c == 'b' ? '\b'
                      : c == 'f' ? '\f'
                      : c == 'v' ? '\v'
                                 : c);
    }
    return out;
}

// Streams the two columns of `copy` into Redis in commands that begin with `head`, 5,000
// pairs each, sixteen commands in flight, on connections of its own; the number of rows, or
// -1.
int64_t copyRange(const std::string& conninfo, const std::string& host, int port,
                  const std::string& copy, const std::vector<std::string>& head, bool scoreFirst) {
    Db db(conninfo);
    redisContext* r = open(host, port, timeval{1, 0});
    if (!r) return -1;
    // A batch takes Redis longer than a query's usual wait.
    redisSetTimeout(r, timeval{120, 0});
    int64_t total = 0;
    size_t pairs = 0, inFlight = 0;
    bool ok = true;
    std::vector<std::string> args = head;
    auto flush = [&](size_t keepInFlight) {
        if (pairs > 0) {
            ok = ok && send(r, {args});
            ++inFlight;
            args = head;
            pairs = 0;
        }
        if (ok && inFlight > keepInFlight) {
            ok = collect(r, inFlight);
            inFlight = 0;
        }
        return ok;
    };
    const bool copied = db.copyOut(copy, [&](std::string_view line) {
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return false;
        std::string first = unescapeCopy(line.substr(0, tab)),
                    second = unescapeCopy(line.substr(tab + 1));
        args.push_back(scoreFirst ? std::move(second) : std::move(first));
        args.push_back(scoreFirst ? std::move(first) : std::move(second));
        ++total;
        return ++pairs < 5000 || flush(15);
    });
    ok = copied && flush(0);
    redisFree(r);
    return ok ? total : -1;
}

// Runs `jobs` on up to `threads` threads; the sum of their results, or -1 when one failed.
int64_t runAll(const std::vector<std::function<int64_t()>>& jobs, unsigned threads) {
    std::atomic<size_t> next{0};
    std::atomic<int64_t> total{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < std::min<size_t>(threads, jobs.size()); ++t)
        pool.emplace_back([&] {
            for (size_t j; !failed && (j = next++) < jobs.size();) {
                const int64_t n = jobs[j]();
                if (n < 0)
                    failed = true;
                else
                    total += n;
            }
        });
    for (std::thread& t : pool) t.join();
    return failed ? -1 : total.load();
}

}  // namespace

int64_t Index::rebuildAll(Db& db) {
    const auto at = hostPort(connectedTo_);
    if (!at) return -1;
    const auto [host, port] = *at;
    const std::string conninfo = db.conninfo();
    // Keys are 64 lowercase hex digits: sixteen ranges by the first one, copied at once on
    // connections of their own. The statements hold only our own constants (a digit, a
    // board's name): COPY takes no parameters.
    const std::string digits = "0123456789abcdef";
    auto ranges = [&](const std::string& what, const std::string& column, const std::string& where,
                      const std::vector<std::string>& head, bool scoreFirst) {
        std::vector<std::function<int64_t()>> jobs;
        for (size_t d = 0; d < digits.size(); ++d) {
            const std::string lo(1, digits[d]);
            const std::string hi = d + 1 < digits.size() ? std::string(1, digits[d + 1]) : "g";
            const std::string copy = "COPY (SELECT " + what + " WHERE " + where + column + " > '" +
                                     lo + "' AND " + column + " < '" + hi + "') TO STDOUT";
            jobs.emplace_back(
                [=] { return copyRange(conninfo, host, port, copy, head, scoreFirst); });
        }
        return jobs;
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
    // The names first: a board is never shown with names missing.
    if (runAll(ranges("key, name FROM players", "key", "", {"HSET", "names"}, false), threads) < 0)
        return -1;
    // A player's values only ever grow (bests are kept, the unlock only advances), so each
    // board is mended in place keeping the greater of the two: a value the verifier writes
    // while the rebuild reads an older one stays, and readers never see a board emptied.
    std::vector<std::function<int64_t()>> boards;
    for (int b = 0; b < BOARD_COUNT; ++b) {
        auto jobs = ranges("player, value FROM board_values", "player",
                           "board = '" + boardName(b) + "' AND ",
                           {"ZADD", boardKey(boardName(b)), "GT"}, true);
        boards.insert(boards.end(), jobs.begin(), jobs.end());
    }
    return runAll(boards, threads);
}

}  // namespace boards
