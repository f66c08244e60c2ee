// The boards' slices (top N, N around a player) read from the rank index, on a board of a
// dozen players written straight into Redis.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BoardsFixture.h"

namespace {

using boardstest::request;
using nlohmann::json;

// Runs `statements` with psql on the service's PostgreSQL; psql's exit status.
int psql(const boardstest::Service& service, const std::string& statements) {
    std::ifstream in(service.dir() / "ports");
    std::string line, port;
    while (std::getline(in, line))
        if (line.rfind("PG_PORT=", 0) == 0) port = line.substr(8);
    const std::filesystem::path file = service.dir() / "statements.sql";
    std::ofstream(file) << statements;
    return std::system(("psql -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p " + port +
                        " -U boards -d boards -f '" + file.string() + "' > /dev/null")
                           .c_str());
}

// Player i (1..12) has the key ...i, the name "Name i" and the value 1300 - 100 i: rank i.
std::string keyOf(int i) {
    const std::string digits = std::to_string(i);
    return std::string(64 - digits.size(), '0') + digits;
}

TEST(BoardsIndex, TopAndAroundGiveTheRightSliceWithNamesAndRanks) {
    boardstest::Service service;
    const int port = service.port();
    for (int i = 1; i <= 12; ++i) {
        service.redis("ZADD board:classic-3 " + std::to_string(1300 - 100 * i) + " " + keyOf(i));
        service.redis("HSET names " + keyOf(i) + " 'Name " + std::to_string(i) + "'");
    }
    struct Case {
        const char* what;
        std::string target;
        int firstRank, lastRank;  // 0, 0: none
    };
    const std::vector<Case> cases = {
        {"the top five", "/top?n=5", 1, 5},
        {"a top longer than the board", "/top?n=100", 1, 12},
        {"around the first", "/around/" + keyOf(1) + "?n=2", 1, 3},
        {"around one in the middle", "/around/" + keyOf(6) + "?n=2", 4, 8},
        {"around the last", "/around/" + keyOf(12) + "?n=3", 9, 12},
        {"the player alone", "/around/" + keyOf(6) + "?n=0", 6, 6},
        {"around, wider than the board", "/around/" + keyOf(7) + "?n=50", 1, 12},
        {"a player not on the board", "/around/" + keyOf(99) + "?n=5", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto a = request(port, "GET", "/v1/boards/classic-3" + c.target);
        ASSERT_EQ(a.status, 200) << a.body;
        const json entries = a.json()["entries"];
        const size_t count =
            c.firstRank == 0 ? 0 : static_cast<size_t>(c.lastRank - c.firstRank + 1);
        ASSERT_EQ(entries.size(), count) << entries.dump();
        for (size_t k = 0; k < entries.size(); ++k) {
            const int rank = c.firstRank + static_cast<int>(k);
            EXPECT_EQ(entries[k]["rank"], rank);
            EXPECT_EQ(entries[k]["player"], keyOf(rank));
            EXPECT_EQ(entries[k]["name"], "Name " + std::to_string(rank));
            EXPECT_EQ(entries[k]["value"], 1300 - 100 * rank);
        }
    }
    // A board nobody is on.
    EXPECT_EQ(request(port, "GET", "/v1/boards/endless-4/top?n=10").json()["entries"].size(), 0u);
}

// Names and values as PostgreSQL holds them come back into an emptied index at the next
// start: text the copy escapes (a backslash), quotes, letters beyond ASCII.
TEST(BoardsIndex, ARebuildCopiesNamesAndValuesAsStored) {
    boardstest::Service service;
    const std::vector<std::pair<std::string, int>> players = {
        {"back\\slash", 900}, {"say \"hi\"", 800}, {"Zo\u00eb \u540d\u524d", 700}};
    std::string sql;
    for (size_t i = 0; i < players.size(); ++i) {
        const std::string key = keyOf(static_cast<int>(i + 1));
        std::string name;  // as an SQL literal
        for (char ch : players[i].first)
            name += ch == '\'' ? std::string("''") : std::string(1, ch);
        sql += "INSERT INTO players (key, name) VALUES ('" + key + "', '" + name +
               "'); INSERT INTO board_values (board, player, value) VALUES ('classic-4', '" + key +
               "', " + std::to_string(players[i].second) + ");";
    }
    ASSERT_EQ(psql(service, sql), 0);
    service.redis("FLUSHALL");
    service.killService();
    ASSERT_EQ(service.boards("up"), 0);
    const json entries =
        request(service.port(), "GET", "/v1/boards/classic-4/top?n=10").json()["entries"];
    ASSERT_EQ(entries.size(), players.size()) << entries.dump();
    for (size_t i = 0; i < players.size(); ++i) {
        EXPECT_EQ(entries[i]["name"], players[i].first);
        EXPECT_EQ(entries[i]["value"], players[i].second);
    }
}

}  // namespace
