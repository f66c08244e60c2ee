// Index: the boards' ranks in Redis sorted sets ("board:classic-1" ...: member the player's
// key, score the value) and the players' names in one hash ("names"). Everything here can be
// made again from PostgreSQL (rebuild).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct redisContext;

namespace boards {

class Db;

struct Entry {
    int64_t rank = 0;  // 1 for the top
    std::string player;
    std::string name;
    int64_t value = 0;
};

class Index {
public:
    Index(std::string host, int port);
    ~Index();
    Index(const Index&) = delete;
    Index& operator=(const Index&) = delete;

    bool connect();
    bool ping();
    // True once after a connection was made again (Redis went away and came back, maybe
    // without the latest writes): the caller then rebuilds.
    bool takeReconnected();
    bool setValue(const std::string& board, const std::string& player, int32_t value);
    bool setName(const std::string& player, const std::string& name);
    // The first `n` of a board, best first.
    std::optional<std::vector<Entry>> top(const std::string& board, int n);
    // The player's rank (1 for the top) and value; nullopt on error, rank 0 when absent.
    std::optional<Entry> rankOf(const std::string& board, const std::string& player);
    // The `n` above and below the player, the player among them; an empty list when absent.
    std::optional<std::vector<Entry>> around(const std::string& board, const std::string& player,
                                             int n);
    // Makes every board and the names again from PostgreSQL; the number of entries, or -1.
    int64_t rebuild(Db& db);

private:
    std::optional<std::vector<Entry>> range(const std::string& board, int64_t from, int64_t to);
    bool fillNames(std::vector<Entry>& entries);
    std::string host_;
    int port_;
    redisContext* ctx_ = nullptr;
    bool everConnected_ = false;
    bool reconnected_ = false;
};

std::string boardKey(const std::string& board);

}  // namespace boards
