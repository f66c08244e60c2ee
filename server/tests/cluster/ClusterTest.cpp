// The service as a cluster (scripts/boards cluster up: three PostgreSQL servers kept by
// Patroni, a Redis primary with two replicas and three Sentinels, two services), and what
// it does when a part of it is killed with SIGKILL. One cluster for the whole file: it
// takes a few seconds to start and the faults follow one another.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "BoardsFixture.h"
#include "ClusterFixture.h"

namespace {

using boardstest::Cluster;
using boardstest::Player;
using boardstest::request;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Genuine runs, played once for the file by the players who send them (a run's random start
// is bound to its player's key): three of level 1 and one of level 2, speed 2.
struct Runs {
    test::TempDir dir{"cluster-runs"};
    Player ida{"Ida"}, jo{"Jo"}, kim{"Kim"}, load{"Load"};
    std::string first, second, third, fourth, loadRun;
    Runs() {
        first = boardstest::playRun(dir / "a", 1, 3, ida);
        second = boardstest::playRun(dir / "b", 1, 4, jo);
        third = boardstest::playRun(dir / "c", 2, 5, ida);
        fourth = boardstest::playRun(dir / "d", 1, 6, kim);
        loadRun = boardstest::playRun(dir / "e", 1, 3, load);
    }
};
const Runs& runs() {
    static Runs r;
    return r;
}

int scoreOf(const std::string& run) { return json::parse(run).at("score").get<int>(); }

// The run with another claimed score: a different run for the service, refused by its replay.
std::string claiming(const std::string& run, int score) {
    json j = json::parse(run);
    j["score"] = score;
    return j.dump();
}

int classicValue(int port, const Player& p) {
    const json me = request(port, "GET", "/v1/players/" + p.key()).json();
    if (!me.is_object() || !me.contains("boards") || !me["boards"]["classic-2"].is_object())
        return -1;
    return me["boards"]["classic-2"]["value"].get<int>();
}

TEST(BoardsCluster, RedisPrimaryKilledReadsGoOnFromAReplicaAndTheIndexEqualsTheStoreAgain) {
    Cluster& c = boardstest::cluster();
    ASSERT_TRUE(c.ok());
    const Player& ida = runs().ida;
    ASSERT_EQ(request(c.port(1), "POST", "/v1/runs?wait=60", ida.envelope(runs().first)).status,
              200);
    const int before = c.redisPrimary();
    ASSERT_GT(before, 0);
    c.killRedis(before);
    const auto killed = Clock::now();
    double failedOverAfter = -1;
    // Reads go on, from both services, while the Sentinels choose a new primary.
    int reads = 0, failed = 0;
    std::string failure;
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < until) {
        const bool changed = c.redisPrimary() != before;
        if (changed && failedOverAfter < 0)
            failedOverAfter = std::chrono::duration<double>(Clock::now() - killed).count();
        if (changed && reads >= 50) break;
        for (int s : {1, 2}) {
            const auto top = request(c.port(s), "GET", "/v1/boards/classic-2/top?n=10");
            ++reads;
            if (top.status != 200 || top.json()["entries"].size() != 1) {
                ++failed;
                failure = top.body;
            }
        }
    }
    EXPECT_EQ(failed, 0) << "of " << reads << " reads; the last: " << failure;
    EXPECT_NE(c.redisPrimary(), before) << "no new Redis primary within 30 s";
    // A run verified while the primary changes reaches the index on the new one.
    ASSERT_EQ(request(c.port(2), "POST", "/v1/runs?wait=60", ida.envelope(runs().third)).status,
              200);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline && !c.indexEqualsStore()) {
    }
    EXPECT_TRUE(c.indexEqualsStore()) << "Redis differs from PostgreSQL a minute later";
    std::printf(
        "%d reads, %d failed; new Redis primary %.1f s after the kill; index equal to "
        "the store %.1f s after the kill\n",
        reads, failed, failedOverAfter,
        std::chrono::duration<double>(Clock::now() - killed).count());
    EXPECT_EQ(classicValue(c.port(1), ida), scoreOf(runs().first) + scoreOf(runs().third));
    // The killed one comes back as a replica of the new primary.
    EXPECT_EQ(c.up(), 0);
}

TEST(BoardsCluster, AServiceKilledWhileItPlaysARunLeavesItToBeVerifiedOnce) {
    Cluster& c = boardstest::cluster();
    ASSERT_TRUE(c.ok());
    const Player& jo = runs().jo;
    const auto sent = request(c.port(1), "POST", "/v1/runs", jo.envelope(runs().second));
    ASSERT_EQ(sent.status, 202) << sent.body;
    const long long id = sent.json().at("id").get<long long>();
    // Whichever service took the run is killed while the game plays it.
    const int playing = c.serviceReplaying(std::chrono::seconds(20));
    ASSERT_GT(playing, 0) << "no service was seen playing the run";
    c.killService(playing);
    ASSERT_EQ(c.up(), 0);
    const int other = playing == 1 ? 2 : 1;
    const json state =
        request(c.port(other), "GET", "/v1/runs/" + std::to_string(id) + "?wait=60").json();
    EXPECT_EQ(state.value("status", ""), "verified") << state.dump();
    // Counted once: the total is the run's score, and the store holds it once.
    EXPECT_EQ(classicValue(c.port(playing), jo), scoreOf(runs().second));
    EXPECT_EQ(c.sql("SELECT count(*) FROM runs WHERE player = '" + jo.key() + "'"), "1");
}

TEST(BoardsCluster, PostgresPrimaryKilledUnderLoadLosesNoAcknowledgedRunAndWritesResume) {
    Cluster& c = boardstest::cluster();
    ASSERT_TRUE(c.ok());
    const Player& kim = runs().kim;
    // A genuine run acknowledged before the primary dies.
    const auto genuine = request(c.port(1), "POST", "/v1/runs", kim.envelope(runs().fourth));
    ASSERT_EQ(genuine.status, 202) << genuine.body;
    const int leader = c.pgLeader();
    ASSERT_GT(leader, 0);
    // The load: runs sent one after another to both services (each a new player, its claimed
    // score edited: stored, then refused by the replay), each followed until it is decided.
    // After the fifth acknowledged run the primary (Patroni and its server) is killed; the
    // load goes on until twenty more were acknowledged. Bounded in count and time.
    std::atomic<long long> killedAt{0}, firstAfterKill{0};
    std::vector<long long> acknowledged;
    int sentCount = 0, afterKill = 0;
    std::thread load([&] {
        const auto until = Clock::now() + std::chrono::seconds(90);
        for (int i = 0; afterKill < 20 && Clock::now() < until && sentCount < 3000; ++i) {
            if (!killedAt && acknowledged.size() == 5) {
                c.killPostgresNode(leader);
                killedAt = Clock::now().time_since_epoch().count();
            }
            const Player& p = runs().load;
            const int port = c.port(1 + i % 2);
            const long long started = Clock::now().time_since_epoch().count();
            ++sentCount;
            const auto a =
                request(port, "POST", "/v1/runs", p.envelope(claiming(runs().loadRun, 100000 + i)));
            if (a.status != 202) continue;
            const long long id = a.json().at("id").get<long long>();
            acknowledged.push_back(id);
            if (killedAt && started > killedAt) {
                ++afterKill;
                if (!firstAfterKill) firstAfterKill = Clock::now().time_since_epoch().count();
            }
            request(port, "GET", "/v1/runs/" + std::to_string(id) + "?wait=5");
        }
    });
    load.join();
    ASSERT_NE(killedAt, 0) << "the load never reached five acknowledged runs";
    ASSERT_NE(firstAfterKill, 0) << "no write acknowledged after the kill (" << sentCount
                                 << " sent)";
    const double resumed = std::chrono::duration<double>(
                               std::chrono::nanoseconds(firstAfterKill.load() - killedAt.load()))
                               .count();
    EXPECT_LE(resumed, 30.0);
    RecordProperty("writes_resumed_seconds", std::to_string(resumed));
    EXPECT_NE(c.pgLeader(), leader);
    // Every run acknowledged is known: verified, refused with its reason, or still waiting.
    int lost = 0;
    for (long long id : acknowledged) {
        const json s = request(c.port(2), "GET", "/v1/runs/" + std::to_string(id)).json();
        if (!s.is_object() || !s.contains("status")) ++lost;
    }
    EXPECT_EQ(lost, 0) << "of " << acknowledged.size() << " acknowledged runs";
    const long long gid = genuine.json().at("id").get<long long>();
    EXPECT_EQ(request(c.port(2), "GET", "/v1/runs/" + std::to_string(gid) + "?wait=60")
                  .json()
                  .value("status", ""),
              "verified");
    EXPECT_EQ(classicValue(c.port(1), kim), scoreOf(runs().fourth));
    std::printf("writes resumed %.1f s after the primary was killed; %zu runs acknowledged\n",
                resumed, acknowledged.size());
    // The killed node comes back as a standby.
    EXPECT_EQ(c.up(), 0);
}

}  // namespace
