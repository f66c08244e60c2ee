#include "Index.h"

#include <hiredis/hiredis.h>

#include <memory>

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

}  // namespace

std::string boardKey(const std::string& board) { return "board:" + board; }

Index::Index(std::string host, int port) : host_(std::move(host)), port_(port) {}

Index::~Index() {
    if (ctx_) redisFree(ctx_);
}

bool Index::connect() {
    if (ctx_ && !ctx_->err) return true;
    if (ctx_) {
        redisFree(ctx_);
        ctx_ = nullptr;
    }
    const timeval timeout{1, 0};
    ctx_ = redisConnectWithTimeout(host_.c_str(), port_, timeout);
    if (!ctx_ || ctx_->err) return false;
    redisSetTimeout(ctx_, timeval{2, 0});
    if (everConnected_) reconnected_ = true;
    everConnected_ = true;
    return true;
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
    return !isError(command(ctx_, {"ZADD", boardKey(board), std::to_string(value), player}));
}

bool Index::setName(const std::string& player, const std::string& name) {
    if (!connect()) return false;
    return !isError(command(ctx_, {"HSET", "names", player, name}));
}

bool Index::fillNames(std::vector<Entry>& entries) {
    if (entries.empty()) return true;
    std::vector<std::string> args{"HMGET", "names"};
    for (const Entry& e : entries) args.push_back(e.player);
    Reply r = command(ctx_, args);
    if (isError(r) || r->type != REDIS_REPLY_ARRAY || r->elements != entries.size()) return false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const redisReply* v = r->element[i];
        if (v->type == REDIS_REPLY_STRING) entries[i].name.assign(v->str, v->len);
    }
    return true;
}

std::optional<std::vector<Entry>> Index::range(const std::string& board, int64_t from, int64_t to) {
    Reply r = command(ctx_, {"ZREVRANGE", boardKey(board), std::to_string(from), std::to_string(to),
                             "WITHSCORES"});
    if (isError(r) || r->type != REDIS_REPLY_ARRAY) return std::nullopt;
    std::vector<Entry> out;
    for (size_t i = 0; i + 1 < r->elements; i += 2) {
        Entry e;
        e.rank = from + static_cast<int64_t>(i / 2) + 1;
        e.player.assign(r->element[i]->str, r->element[i]->len);
        e.value = std::stoll(std::string(r->element[i + 1]->str, r->element[i + 1]->len));
        out.push_back(std::move(e));
    }
    if (!fillNames(out)) return std::nullopt;
    return out;
}

std::optional<std::vector<Entry>> Index::top(const std::string& board, int n) {
    if (!connect()) return std::nullopt;
    if (n <= 0) return std::vector<Entry>{};
    return range(board, 0, n - 1);
}

std::optional<Entry> Index::rankOf(const std::string& board, const std::string& player) {
    if (!connect()) return std::nullopt;
    Entry e;
    e.player = player;
    Reply rank = command(ctx_, {"ZREVRANK", boardKey(board), player});
    if (isError(rank)) return std::nullopt;
    if (rank->type != REDIS_REPLY_INTEGER) return e;  // not on the board
    Reply score = command(ctx_, {"ZSCORE", boardKey(board), player});
    if (isError(score) || score->type != REDIS_REPLY_STRING) return std::nullopt;
    e.rank = rank->integer + 1;
    e.value = std::stoll(std::string(score->str, score->len));
    return e;
}

std::optional<std::vector<Entry>> Index::around(const std::string& board, const std::string& player,
                                                int n) {
    if (!connect()) return std::nullopt;
    Reply rank = command(ctx_, {"ZREVRANK", boardKey(board), player});
    if (isError(rank)) return std::nullopt;
    if (rank->type != REDIS_REPLY_INTEGER) return std::vector<Entry>{};
    const int64_t at = rank->integer;
    return range(board, at > n ? at - n : 0, at + n);
}

// Sends `commands` pipelined and reads every reply; false at the first error.
bool pipeline(redisContext* ctx, const std::vector<std::vector<std::string>>& commands) {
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
    for (size_t c = 0; c < commands.size(); ++c) {
        void* raw = nullptr;
        if (redisGetReply(ctx, &raw) != REDIS_OK) return false;
        Reply r(static_cast<redisReply*>(raw));
        if (isError(r)) return false;
    }
    return true;
}

// Rows of (member, score or value) in commands of `verb key` and `per` pairs each.
std::vector<std::vector<std::string>> batches(const Rows& rows, const char* verb,
                                              const std::string& key, size_t memberColumn,
                                              size_t otherColumn, bool scoreFirst) {
    constexpr size_t PER = 5000;
    std::vector<std::vector<std::string>> out;
    for (size_t i = 0; i < rows.size(); i += PER) {
        std::vector<std::string> args{verb, key};
        for (size_t k = i; k < rows.size() && k < i + PER; ++k) {
            if (scoreFirst) args.push_back(rows.at(k, otherColumn));
            args.push_back(rows.at(k, memberColumn));
            if (!scoreFirst) args.push_back(rows.at(k, otherColumn));
        }
        out.push_back(std::move(args));
    }
    return out;
}

int64_t Index::rebuild(Db& db) {
    if (!connect()) return -1;
    // The names first: a board is never shown with names missing.
    std::string lastKey;
    for (;;) {
        Rows rows = db.exec(
            "SELECT key, name FROM players WHERE key > $1 ORDER BY key LIMIT 100000", {lastKey});
        if (!rows.ok) return -1;
        if (rows.size() == 0) break;
        if (!pipeline(ctx_, batches(rows, "HSET", "names", 0, 1, false))) return -1;
        lastKey = rows.at(rows.size() - 1, 0);
    }
    // Each board is filled under a new key and put in place in one step: readers see the
    // old board until the new one is whole.
    int64_t total = 0;
    for (int b = 0; b < BOARD_COUNT; ++b) {
        const std::string board = boardName(b);
        const std::string fresh = boardKey(board) + ":rebuild";
        command(ctx_, {"DEL", fresh});
        std::string after;
        for (;;) {
            Rows rows = db.exec(
                "SELECT player, value FROM board_values WHERE board = $1 AND player > $2 "
                "ORDER BY player LIMIT 100000",
                {board, after});
            if (!rows.ok) return -1;
            if (rows.size() == 0) break;
            if (!pipeline(ctx_, batches(rows, "ZADD", fresh, 0, 1, true))) return -1;
            total += static_cast<int64_t>(rows.size());
            after = rows.at(rows.size() - 1, 0);
        }
        Reply exists = command(ctx_, {"EXISTS", fresh});
        if (!isError(exists) && exists->integer == 1)
            command(ctx_, {"RENAME", fresh, boardKey(board)});
        else
            command(ctx_, {"DEL", boardKey(board)});
    }
    return total;
}

}  // namespace boards
