// The service when its stores fail under it: PostgreSQL or Redis killed with SIGKILL, then
// started again by scripts/boards up. Nothing acknowledged is lost; the index comes back
// equal to the store of record.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>

#include "BoardsFixture.h"

namespace {

using boardstest::Player;
using boardstest::request;
using nlohmann::json;
namespace fs = std::filesystem;

long firstNumberIn(const fs::path& file) {
    std::ifstream in(file);
    long n = 0;
    in >> n;
    return n;
}

// Two genuine runs of one player, played once for the file.
struct TwoRuns {
    test::TempDir dir{"faults-runs"};
    Player player{"Fay"};
    std::string first, second;
    TwoRuns() {
        first = boardstest::playRun(dir / "s", 1, 8, player);
        second = boardstest::playRun(dir / "s", 2, 9, player);
    }
};
const TwoRuns& twoRuns() {
    static TwoRuns r;
    return r;
}

TEST(BoardsFaults, PostgresKilledLosesNoAcknowledgedRunAndWritesResume) {
    const TwoRuns& runs = twoRuns();
    boardstest::Service service;
    const int port = service.port();
    const Player& fay = runs.player;
    const auto first = request(port, "POST", "/v1/runs", fay.envelope(runs.first));
    ASSERT_EQ(first.status, 202) << first.body;
    // The store of record dies with an acknowledged run in it.
    kill(static_cast<pid_t>(firstNumberIn(service.dir() / "pg/data/postmaster.pid")), SIGKILL);
    const auto meanwhile = request(port, "POST", "/v1/runs", fay.envelope(runs.second));
    EXPECT_EQ(meanwhile.status, 503) << meanwhile.body;
    EXPECT_EQ(request(port, "GET", "/v1/health").status, 503);
    ASSERT_EQ(service.boards("up"), 0);
    // Writes go on; the run acknowledged before is verified.
    EXPECT_EQ(request(port, "POST", "/v1/runs?wait=60", fay.envelope(runs.second)).status, 200);
    const long long id = first.json().at("id").get<long long>();
    EXPECT_EQ(request(port, "GET", "/v1/runs/" + std::to_string(id) + "?wait=60")
                  .json()
                  .value("status", ""),
              "verified");
    const json me = request(port, "GET", "/v1/players/" + fay.key()).json();
    EXPECT_EQ(me["boards"]["classic-2"]["value"].get<int>(),
              json::parse(runs.first).at("score").get<int>() +
                  json::parse(runs.second).at("score").get<int>());
}

TEST(BoardsFaults, RedisKilledComesBackEqualToPostgres) {
    const TwoRuns& runs = twoRuns();
    boardstest::Service service;
    const int port = service.port();
    const Player& gus = runs.player;
    ASSERT_EQ(request(port, "POST", "/v1/runs?wait=60", gus.envelope(runs.first)).status, 200);
    const json before = request(port, "GET", "/v1/boards/classic-2/top?n=10").json();
    ASSERT_EQ(before["entries"].size(), 1u);
    kill(static_cast<pid_t>(firstNumberIn(service.dir() / "redis/redis.pid")), SIGKILL);
    EXPECT_EQ(request(port, "GET", "/v1/boards/classic-2/top?n=10").status, 503);
    // A run verified while the index is away is in the store of record only.
    ASSERT_EQ(request(port, "POST", "/v1/runs?wait=60", gus.envelope(runs.second)).status, 200);
    // Redis comes back empty (its file removed): the service makes the index again.
    std::error_code ec;
    fs::remove_all(service.dir() / "redis/appendonlydir", ec);
    ASSERT_EQ(service.boards("up"), 0);
    const int both = json::parse(runs.first).at("score").get<int>() +
                     json::parse(runs.second).at("score").get<int>();
    // The index's keeper looks every half second: asked until it answers, for a minute at
    // most.
    json after;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        after = request(port, "GET", "/v1/boards/classic-2/top?n=10").json();
        if (after.is_object() && after["entries"].size() == 1 &&
            after["entries"][0]["value"].get<int>() == both)
            break;
    }
    ASSERT_EQ(after["entries"].size(), 1u) << after.dump();
    EXPECT_EQ(after["entries"][0]["value"].get<int>(), both);
    EXPECT_EQ(after["entries"][0]["name"], gus.name);
}

}  // namespace
