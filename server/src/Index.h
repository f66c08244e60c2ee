// Index: the boards' ranks in Redis sorted sets ("board:classic-1" ...: member the player's
// key, score the value) and the players' names in one hash ("names"). Everything here can be
// made again from PostgreSQL (rebuild).
//
// Redis is reached either at one address, or through Sentinels: then the current primary
// is asked of them (and asked again whenever it stops answering or turns out to be a
// replica), and reads go to a replica while no primary answers.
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

// Where Redis is: one address, or the Sentinels watching the primary named `master`.
struct RedisPlace {
    std::string host;
    int port = 0;
    std::vector<std::pair<std::string, int>> sentinels;
    std::string master;
    // "HOST:PORT"; nullopt when it is not one.
    static std::optional<RedisPlace> direct(const std::string& address);
    // "HOST:PORT,HOST:PORT,..." and the primary's name; nullopt when malformed.
    static std::optional<RedisPlace> watched(const std::string& sentinels,
                                             const std::string& master);
};

class Index {
public:
    Index(std::string host, int port);
    explicit Index(RedisPlace place);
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

    // The address of the primary now in use ("" when none); for tests and logs.
    std::string primaryAddress() const;

private:
    // The connection reads go through: the primary's, else a replica's (Sentinels only).
    redisContext* reader();
    // `read` on the reading connection, once more on a new one when it broke under it.
    template <class Read>
    auto reading(Read read) -> decltype(read(static_cast<redisContext*>(nullptr)));
    std::optional<Entry> rankIn(redisContext* ctx, const std::string& board,
                                const std::string& player);
    // Asks the Sentinels for the primary (or, with `replica`, an answering replica).
    bool locate(bool replica, std::string& host, int& port);
    // Drops the primary's connection after an answer that says it is not one any more.
    void checkWriteReply(const void* reply);
    // The `n` from the top (player "") or around the player, with names, in one round trip.
    std::optional<std::vector<Entry>> slice(redisContext* ctx, const std::string& board,
                                            const std::string& player, int n);
    int64_t rebuildAll(Db& db);
    RedisPlace place_;
    std::string connectedTo_;  // host:port of ctx_
    redisContext* ctx_ = nullptr;
    redisContext* replica_ = nullptr;
    bool everConnected_ = false;
    bool reconnected_ = false;
};

std::string boardKey(const std::string& board);

}  // namespace boards
