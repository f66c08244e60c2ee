// The boards service end to end: genuine runs are played again and counted as the server
// computes them; every kind of forged or abusive request is refused and changes nothing.
#include <gtest/gtest.h>

#include <functional>

#include "BoardsFixture.h"
#include "Values.h"

namespace {

using boardstest::Player;
using boardstest::request;
using nlohmann::json;
namespace fs = std::filesystem;

// Genuine runs, played once for the whole file: levels 1 to 3 in order on Ann's save, level
// 2 alone on Bo's (Bo has not unlocked it), and a lost endless game of Ann's. Each run's
// random start is bound to its player's key.
struct Played {
    test::TempDir dir{"boards-runs"};
    Player ann{"Ann"};
    Player bo{"Bo \xc3\xa9l\xc3\xa8ve"};
    std::string level[4];
    std::string lone2;
    std::string endless;
    int score[4] = {};
    Played() {
        for (int l = 1; l <= 3; ++l) {
            // The seeds are 8, 9 and 10. The game's own score is the expected value; if the run
            // file is missing or has no score, parse or `at` throws here, before a test can
            // compare with 0.
            level[l] = boardstest::playRun(dir / "a", l, 7 + l, ann);
            score[l] = json::parse(level[l]).at("score").get<int>();
        }
        lone2 = boardstest::playRun(dir / "b", 2, 40, bo);
        endless = boardstest::playRun(dir / "c", 0, 7, ann);
    }
};

const Played& played() {
    // Played on the first call and kept to the end of the process, so tests that never ask cost
    // nothing; if the constructor throws, the next call tries again.
    static Played p;
    return p;
}

// With wait=60 the tests expect the verdict in the answer, 200 and "verified", where a plain post
// gets 202 and an id. `status` must not be null, and an answer that is not JSON comes back as a
// discarded value, on which value() throws.
json post(int port, const Player& p, const std::string& run, int* status) {
    const auto a = request(port, "POST", "/v1/runs?wait=60", p.envelope(run));
    *status = a.status;
    return a.json();
}

TEST(Boards, GenuineRunsAreVerifiedAndTheServerComputesTheTotals) {
    const Played& runs = played();
    boardstest::Service service;
    const int port = service.port();
    ASSERT_GT(port, 0);
    EXPECT_EQ(request(port, "GET", "/v1/health").json().value("ok", false), true);

    const Player &ann = runs.ann, &bo = runs.bo;
    int status = 0;
    for (int l = 1; l <= 3; ++l) {
        const json j = post(port, ann, runs.level[l], &status);
        EXPECT_EQ(status, 200) << j.dump();
        EXPECT_EQ(j.value("status", ""), "verified");
    }
    EXPECT_EQ(post(port, ann, runs.endless, &status).value("status", ""), "verified");
    EXPECT_EQ(post(port, bo, runs.lone2, &status).value("status", ""), "verified");

    // Ann: levels 1..3 won, so all three count; Bo won level 2 only: nothing unlocked.
    const json a = request(port, "GET", "/v1/players/" + ann.key()).json();
    EXPECT_EQ(a["boards"]["classic-2"]["value"].get<int>(),
              runs.score[1] + runs.score[2] + runs.score[3]);
    EXPECT_EQ(a["boards"]["classic-2"]["rank"].get<int>(), 1);
    EXPECT_EQ(a["boards"]["endless-2"]["value"].get<int>(),
              json::parse(runs.endless).at("score").get<int>());
    // Null means no run on this board. Bo's 0 on classic-2 below is different: his run is there
    // and ranks him second, but counts for nothing.
    EXPECT_TRUE(a["boards"]["classic-1"].is_null());
    EXPECT_EQ(a.value("waiting", -1), 0);
    const json b = request(port, "GET", "/v1/players/" + bo.key()).json();
    EXPECT_EQ(b["boards"]["classic-2"]["value"].get<int>(), 0);
    EXPECT_EQ(b["boards"]["classic-2"]["rank"].get<int>(), 2);

    const json top = request(port, "GET", "/v1/boards/classic-2/top?n=10").json();
    ASSERT_EQ(top["entries"].size(), 2u);
    EXPECT_EQ(top["entries"][0]["player"], ann.key());
    EXPECT_EQ(top["entries"][0]["name"], "Ann");
    EXPECT_EQ(top["entries"][1]["name"], bo.name);
    const json near =
        request(port, "GET", "/v1/boards/classic-2/around/" + bo.key() + "?n=5").json();
    ASSERT_EQ(near["entries"].size(), 2u);
    EXPECT_EQ(near["entries"][1]["rank"].get<int>(), 2);

    // The index is only a copy: emptied, it is made again from PostgreSQL on restart.
    service.redis("FLUSHALL");
    service.killService();
    ASSERT_EQ(service.boards("up"), 0);
    // Comparing the whole answer checks order, ranks, names and values together. It is asked once,
    // with no retry, so the index must be complete when `up` returns.
    EXPECT_EQ(request(port, "GET", "/v1/boards/classic-2/top?n=10").json(), top);

    // Bad queries.
    EXPECT_EQ(request(port, "GET", "/v1/boards/classic-5/top").status, 404);
    EXPECT_EQ(request(port, "GET", "/v1/boards/classic-2/top?n=1000").status, 400);
    EXPECT_EQ(request(port, "GET", "/v1/boards/classic-2/around/zz").status, 400);
    EXPECT_EQ(request(port, "GET", "/v1/players/" + std::string(64, '0')).status, 404);
}

TEST(Boards, ARunIsVerifiedAfterTheServiceIsKilledWhileItWaits) {
    const Played& runs = played();
    boardstest::Service service;
    const int port = service.port();
    const Player& cy = runs.ann;
    // No wait here, so the answer comes as soon as the run is accepted and the kill can fall
    // before its verdict.
    const auto sent = request(port, "POST", "/v1/runs", cy.envelope(runs.level[1]));
    ASSERT_EQ(sent.status, 202) << sent.body;
    const long long id = sent.json().at("id").get<long long>();
    // Acknowledged, then killed at once: the run was pending or being played.
    service.killService();
    ASSERT_EQ(service.boards("up"), 0);
    // The id given by the killed process is put to the new one, so both the run and its number
    // have to outlive the kill.
    const json state = request(port, "GET", "/v1/runs/" + std::to_string(id) + "?wait=60").json();
    EXPECT_EQ(state.value("status", ""), "verified") << state.dump();
    // Counted once.
    const json me = request(port, "GET", "/v1/players/" + cy.key()).json();
    EXPECT_EQ(me["boards"]["classic-2"]["value"].get<int>(), runs.score[1]);
    EXPECT_EQ(request(port, "POST", "/v1/runs", cy.envelope(runs.level[1])).status, 409);
}

TEST(Boards, EveryForgeryIsRefusedAndChangesNothing) {
    const Played& runs = played();
    boardstest::Service service;
    const int port = service.port();
    const Player& ann = runs.ann;
    Player eve("Eve");
    int status = 0;
    // ASSERT, because the two reused-run rows expect 409 only once this run is on record.
    ASSERT_EQ(post(port, ann, runs.level[1], &status).value("status", ""), "verified");
    const json before = request(port, "GET", "/v1/boards/classic-2/top?n=100").json();

    const json one = json::parse(runs.level[1]);
    const json two = json::parse(runs.level[2]);
    // Changes a copy, so each forgery differs from the genuine run only by what `f` does.
    auto edited = [&](std::function<void(json&)> f, const json& from) {
        json j = from;
        f(j);
        return j.dump();
    };
    // One request to be refused. `status` tells the refusals apart: 400 for a malformed envelope
    // or name, 401 for a signature that does not fit, 409 for a run already sent, 413 and 415 for
    // the body's size and encoding, 422 for a well-signed run that does not hold up.
    struct Forgery {
        const char* kind;
        std::function<boardstest::HttpAnswer()> send;
        int status;
    };
    // Signs with the player's real key, so the refusal has to come from the run or the name.
    // Player and text are captured by value: some rows pass temporaries that are gone when the
    // loop calls `send`.
    auto signedBy = [&](const Player& p, const std::string& run) {
        return
            [port, p, run] { return request(port, "POST", "/v1/runs?wait=60", p.envelope(run)); };
    };
    auto raw = [&](const std::string& body, std::map<std::string, std::string> headers = {}) {
        return
            [&, body, headers] { return request(port, "POST", "/v1/runs?wait=60", body, headers); };
    };
    // Correctly signed by Eve despite its name. The rows built on it each damage one field, so
    // that field alone explains a 400 or 401.
    json unsignedEnvelope = json::parse(eve.envelope(runs.level[2]));
    const std::string goodSig = unsignedEnvelope["signature"];
    std::string flipped = goodSig;
    // Swaps one hex digit for another, so the signature keeps its form and only checking it can
    // fail.
    flipped[0] = flipped[0] == '0' ? '1' : '0';
    const std::string halfEvents = edited(
        [](json& j) {
            j["events"].erase(j["events"].begin() + j["events"].size() / 2, j["events"].end());
        },
        one);
    const std::string spliced = edited(
        [&](json& j) {
            json& e = j["events"];
            e.erase(e.begin() + e.size() / 2, e.end());
            // With 10 events in level 1 and 7 in level 2, 5 are kept and those at 3 to 6 are
            // added, 9 in all.
            for (size_t i = two["events"].size() / 2; i < two["events"].size(); ++i)
                e.push_back(two["events"][i]);
        },
        one);
    const std::string endlessShort = edited(
        [](json& j) {
            j["events"].erase(j["events"].begin() + j["events"].size() / 2, j["events"].end());
            // Steps are halved too (1001 becomes 500), so the run claims to be shorter while its
            // score is still the whole game's.
            j["steps"] = j["steps"].get<int>() / 2;
        },
        json::parse(runs.endless));
    // The text differs but parses to the same run; its row expects 409, so duplicates must be
    // recognised by content.
    const std::string rewritten = json::parse(runs.level[1]).dump(2);  // same run, other spacing

    // Rows built on `two` or level 3 use runs this service has not accepted, so a 409 for a
    // duplicate cannot stand in for the expected 422. They are sent in this order to one service,
    // so a refused row must leave nothing that alters a later answer.
    const Forgery forgeries[] = {
        {"score edited",
         signedBy(ann, edited([](json& j) { j["score"] = j["score"].get<int>() + 500; }, two)),
         422},
        {"inputs truncated", signedBy(ann, halfEvents), 422},
        {"inputs cut to a quarter",
         signedBy(ann, edited(
                           [](json& j) {
                               json& e = j["events"];
                               e.erase(e.begin() + static_cast<long>(e.size() / 4), e.end());
                           },
                           two)),
         422},
        {"spliced from two runs", signedBy(ann, spliced), 422},
        {"another level's run", signedBy(ann, edited([](json& j) { j["level"] = 3; }, two)), 422},
        {"another speed's run", signedBy(ann, edited([](json& j) { j["speed"] = 3; }, two)), 422},
        {"another player's run re-signed", signedBy(eve, runs.level[1]), 422},
        {"another player's unsent run, cut and re-signed",
         signedBy(eve, edited([](json& j) { j["events"].erase(j["events"].end() - 1); },
                              json::parse(runs.level[3]))),
         422},
        {"a run bound to no player", signedBy(ann, edited([](json& j) { j.erase("nonce"); }, two)),
         422},
        {"a run's nonce changed",
         signedBy(ann, edited([](json& j) { j["nonce"] = "0123456789abcdef"; }, two)), 422},
        {"a reused run", signedBy(ann, runs.level[1]), 409},
        {"a reused run, spaced anew", signedBy(ann, rewritten), 409},
        {"an unknown build",
         signedBy(ann, edited([](json& j) { j["build"] = "tessellon-7.0.0-sim9"; }, two)), 422},
        {"a future format", signedBy(ann, edited([](json& j) { j["format"] = 2; }, two)), 422},
        {"starting items not on sale",
         signedBy(ann, edited([](json& j) { j["items"] = {16}; }, two)), 422},
        {"starting items not played",
         signedBy(ann, edited(
                           [](json& j) {
                               j["items"] = {6, -1, -1};
                           },
                           two)),
         422},
        {"an endless run cut short", signedBy(ann, endlessShort), 422},
        {"a loss claimed as a win",
         signedBy(ann, edited([](json& j) { j["result"] = "over"; }, two)), 422},
        {"events after the end",
         signedBy(ann, edited(
                           [](json& j) {
                               // Five steps past the step that decided the result.
                               uint64_t at = 0;
                               // Each event's first number counts steps since the event before, so
                               // the sum is the last event's step. With 1000 steps and a sum of
                               // 940 the new event gets 1000 - 940 + 5 = 65 and lands on step
                               // 1005.
                               for (const json& e : j["events"]) at += e[0].get<uint64_t>();
                               j["events"].push_back({j["steps"].get<uint64_t>() - at + 5, "b"});
                           },
                           two)),
         422},
        {"not a run", signedBy(eve, "{\"format\":1}"), 422},
        {"a body of 100 MB", raw("{}", {{"Content-Length", "104857600"}}), 413},
        {"a deflate bomb", raw(std::string(1000, '\0'), {{"Content-Encoding", "deflate"}}), 415},
        {"a gzip body", raw("{}", {{"Content-Encoding", "gzip"}}), 415},
        {"malformed JSON", raw("{\"player\": "), 400},
        {"JSON that is no object", raw("[1,2,3]"), 400},
        {"a field missing", raw(edited([](json& j) { j.erase("signature"); }, unsignedEnvelope)),
         400},
        {"a key that is no key",
         raw(edited([](json& j) { j["player"] = "xyz"; }, unsignedEnvelope)), 400},
        {"a signature altered",
         raw(edited([&](json& j) { j["signature"] = flipped; }, unsignedEnvelope)), 401},
        {"a name changed after signing",
         raw(edited([](json& j) { j["name"] = "Mallory"; }, unsignedEnvelope)), 401},
        {"a name too long", signedBy(Player(std::string(25, 'x')), runs.level[2]), 400},
        {"a name with a control character", signedBy(Player("a\x1b[31mb"), runs.level[2]), 400},
        {"a name turning text around",
         signedBy(Player("ab\xe2\x80\xae"
                         "cd"),
                  runs.level[2]),
         400},
        {"a name of invalid UTF-8",
         raw(R"({"player":")" + eve.key() + R"(","name":"a\udc00","run":"{}","signature":")" +
             goodSig + R"("})"),
         400},
        {"an empty name", signedBy(Player(""), runs.level[2]), 400},
    };
    for (const Forgery& f : forgeries) {
        SCOPED_TRACE(f.kind);
        const boardstest::HttpAnswer a = f.send();
        EXPECT_EQ(a.status, f.status) << a.body;
        const json j = a.json();
        EXPECT_TRUE(j.is_object() && !j.value("error", "").empty()) << a.body;
        // Theft is refused by the random start's binding, before any replay.
        if (std::string(f.kind).find("another player") != std::string::npos) {
            // The row's `kind` text selects this check, so rewording the two "another player" rows
            // would drop it without notice.
            EXPECT_NE(j.value("error", "").find("not this player's"), std::string::npos) << a.body;
        }
    }
    // Nothing changed: the board, and no player but Ann.
    EXPECT_EQ(request(port, "GET", "/v1/boards/classic-2/top?n=100").json(), before);
    EXPECT_EQ(request(port, "GET", "/v1/players/" + eve.key()).status, 404);
    EXPECT_EQ(request(port, "GET", "/v1/boards/endless-2/top").json()["entries"].size(), 0u);
}

TEST(Boards, RequestsAndRunsAreRateLimited) {
    boardstest::Service service("--runs-per-minute 3 --requests-per-second 20");
    const int port = service.port();
    Player dee("Dee");
    int refused = 0;
    for (int i = 0; i < 6; ++i)
        if (request(port, "POST", "/v1/runs", dee.envelope("{}")).status == 429) ++refused;
    // Six quick posts against 3 a minute should see about three refused; asking for two leaves
    // room for one more let through while the loop runs.
    EXPECT_GE(refused, 2);
    int slowed = 0;
    // Health requests count towards the limit too. Refusals are expected only if the loop outpaces
    // 20 a second, so one is enough.
    for (int i = 0; i < 60; ++i)
        if (request(port, "GET", "/v1/health").status == 429) ++slowed;
    EXPECT_GT(slowed, 0);
}

// Checks the arithmetic alone, without a service. The places read in the result fit speed - 1 for
// levels and speed + 3 for endless.
TEST(BoardValues, TotalsCountVerifiedUnlockedLevelsInSixtyFourBits) {
    using boards::VerifiedRun;
    // Levels 1 and 2 won at speed 1, level 3 lost, level 4 won: unlock 2.
    const std::vector<VerifiedRun> runs = {
        {false, 1, 1, 100, true},        {false, 1, 1, 300, false},
        {false, 2, 1, 2000000000, true}, {false, 3, 1, 2000000000, false},
        {false, 4, 1, 7, true},          {false, 2, 3, 5, true},
        {true, 1, 4, 900, false},        {true, 1, 4, 800, false}};
    // Level 3 was lost, so the unlock stops at 2 and level 4's win adds nothing.
    EXPECT_EQ(boards::verifiedUnlock(runs), 2);
    const auto v = boards::boardValues(runs);
    EXPECT_EQ(v[0], 2000000300);  // best of level 1 (300, lost) + level 2
    EXPECT_FALSE(v[1]);
    // Level 2 counts at speed 3 although level 1 was not played there: the unlock is shared
    // between speeds.
    EXPECT_EQ(v[2], 5);
    EXPECT_EQ(v[7], 900);
    // 3 << 32 has only zeros in its low 32 bits, so a plain cast would give 0 rather than the
    // largest score.
    EXPECT_EQ(boards::clampToScore(int64_t{3} << 32), INT32_MAX);
    const std::vector<VerifiedRun> big = {{false, 1, 2, INT32_MAX, true},
                                          {false, 2, 2, INT32_MAX, true}};
    // The sum is 4294967294, which would be -2 in 32 bits.
    EXPECT_EQ(boards::boardValues(big)[1], INT32_MAX);
}

}  // namespace
