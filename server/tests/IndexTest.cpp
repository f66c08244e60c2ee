// The boards' slices (top N, N around a player) read from the rank index, on a board of a
// dozen players written straight into Redis.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardsFixture.h"

namespace {

using boardstest::request;
using nlohmann::json;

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

}  // namespace
