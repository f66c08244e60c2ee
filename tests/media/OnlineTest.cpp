// Online services: advertising wrappers, sharing, rating, leaderboard flows and totals,
// the configuration file, and the connectivity probe (scripted and over real loopback HTTP).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/Common.h"
#include "bridge/RecordingBridge.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/net/Http.h"
#include "engine/platform/App.h"
#include "engine/store/Store.h"
#include "game/CommonInternet.h"
#include "game/CommonStorage.h"
#include "game/GameConfig.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameOptions.h"
#include "media/LoopbackServer.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// Steps frames (which run the main-thread queue) until `done` or the deadline passes.
bool pumpUntil(const std::function<bool()>& done, double seconds) {
    // The condition is tested before the clock, so one that already holds returns true without
    // stepping a frame, and one met during the last frame still counts even if that frame ran past
    // the deadline. The steady clock keeps the limit right if the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Answers posted to the main thread run inside this call, on the test's own thread;
        // waiting without stepping would never see them.
        engine::App::instance().stepFrames(1);
        std::this_thread::yield();
    }
    return true;
}

// Each value is a short marker of its own, so an expected string shows which field was used. The
// board list needs its eight entries, as a shorter one is refused. The probe address is repeated
// as a literal in the scripted probe test and in the mistyped address test, so change them
// together.
const char* TEST_CONFIG = R"({
  "probeUrl": "http://127.0.0.1:1/",
  "shareLinkIos": "share-ios", "shareLinkAndroid": "share-android",
  "rateLinkIos": "rate-ios", "rateLinkAndroid": "rate-android",
  "leaderboardPrefixIos": "grp.test",
  "leaderboardsAndroid": ["a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"]
})";

class OnlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Common::forgetGameState();
        engine::App& app = engine::App::instance();
        app.setStore(engine::openSqliteStore(dir));
        app.setAudio(std::make_unique<engine::RecordingAudio>());
        app.setHttp(std::make_unique<engine::ScriptedHttp>());
        // Ownership goes to PlatformBridge; the fixture keeps a plain pointer for reading the
        // calls. The downcast holds because the object installed is the RecordingBridge made on
        // this line.
        bridge = static_cast<RecordingBridge*>(
            PlatformBridge::install(std::make_unique<RecordingBridge>()));
        useConfig(TEST_CONFIG);
        // Records the address in place of opening it, so a rating link can be checked without a
        // browser.
        CommonInternet::sharedCommonInternet()->setUrlOpener(
            [this](const std::string& url) { opened.push_back(url); });
        engine::logsink::setQuiet(true);
        engine::logsink::setCapture(true);
        // Comes last, so that lines logged by the set-up itself are not counted; several tests
        // compare the captured log as a whole.
        engine::logsink::clearCaptured();
    }
    void TearDown() override {
        Common::forgetGameState();
        PlatformBridge::install(nullptr);
        // The path lies in this test's folder and must not be carried into the next test.
        GameOptions::instance().configFile.clear();
    }

    void useConfig(const std::string& text) {
        const std::string path = dir + "/config.json";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the configuration is read again. Repeated calls overwrite the same
        // file.
        std::ofstream(path) << text;
        GameOptions::instance().configFile = path;
        GameConfig::reload();
        GameConfig::get();  // read now, so its log lines come before the test's own
    }

    // Writes a score straight into the store, without playing: storeScore(3, 2, 302) puts 302
    // under "score_of_level_3_do_kho_2". The key has to match the one the game reads, or the
    // totals come out as 0.
    void storeScore(int level, int speed, int value) {
        const std::string key =
            "score_of_level_" + std::to_string(level) + "_do_kho_" + std::to_string(speed);
        CommonStorage::shareCommonStorage()->setIntegerByKey(key.c_str(), value);
    }

    GameManager* gm() { return GameManager::sharedGameManager(); }

    // Must stay declared before dir: members are initialised in the order of declaration, and dir
    // is taken from temp_.
    test::TempDir temp_{"online"};
    std::string dir = temp_.str();
    RecordingBridge* bridge = nullptr;
    Lines opened;
};

TEST_F(OnlineTest, AdvertisingWrappersReachTheBridgeOnEveryPlatform) {
    // Three platforms by four wrappers make twelve checks. Comparing the whole list of calls,
    // cleared before each one, also shows that a wrapper makes no second call.
    const struct {
        void (GameManager::*wrapper)();
        const char* call;
    } cases[] = {
        {&GameManager::goShowAdmobBannerTop, "showBanner 1"},
        {&GameManager::goShowAdmobBannerBot, "showBanner 0"},
        {&GameManager::goHideAdmobBaner, "hideBanner"},
        {&GameManager::goShowAdmobPopup, "showFullScreenAd"},
    };
    for (PlatformFamily family :
         {PlatformFamily::Desktop, PlatformFamily::Android, PlatformFamily::Ios}) {
        Common::setPlatformFamily(family);
        for (const auto& c : cases) {
            bridge->clear();
            (gm()->*c.wrapper)();
            EXPECT_EQ(bridge->calls(), Lines{c.call});
        }
    }
}

TEST_F(OnlineTest, ShareAndRateUseThePlatformsLinks) {
    // In the recorded share call the link stands between the first two bars, and the other parts
    // are empty. Rating goes through the URL opener and not the bridge, so its link is looked for
    // in `opened`.
    const struct {
        PlatformFamily family;
        const char* share;
        const char* rate;
    } cases[] = {
        {PlatformFamily::Android, "share |share-android|||", "rate-android"},
        {PlatformFamily::Ios, "share |share-ios|||", "rate-ios"},
    };
    for (const auto& c : cases) {
        Common::setPlatformFamily(c.family);
        bridge->clear();
        opened.clear();
        gm()->goShareFacebook();
        gm()->goRate();
        EXPECT_EQ(bridge->calls(), Lines{c.share});
        EXPECT_EQ(opened, Lines{c.rate});
    }
}

TEST_F(OnlineTest, DesktopShareRateAndLeaderboardsDoNothing) {
    Common::setPlatformFamily(PlatformFamily::Desktop);
    gm()->goShareFacebook();
    gm()->goRate();
    gm()->goShowLeaderBroad();
    // Submitting is called directly as well, since showing the leaderboards is not the only way to
    // reach it. The empty list means that the bridge is not even asked whether the player is
    // signed in.
    CommonInternet::sharedCommonInternet()->submitScore();
    EXPECT_TRUE(bridge->calls().empty()) << ::testing::PrintToString(bridge->calls());
    EXPECT_TRUE(opened.empty());
}

TEST_F(OnlineTest, AndroidLeaderboardsOfANewPlayer) {
    Common::setPlatformFamily(PlatformFamily::Android);
    bridge->setSignedIn(true);
    gm();                   // first run: gift and speed level written
    storeScore(1, 1, 777);  // level 1 is not won yet: left out
    // Four different scores, so that a mix-up of speeds would show: speeds 1 to 4 go to boards a5
    // to a8, after the four level totals on a1 to a4.
    storeScore(ENDLESS_SCORE_LEVEL, 1, 11);
    storeScore(ENDLESS_SCORE_LEVEL, 2, 22);
    storeScore(ENDLESS_SCORE_LEVEL, 3, 33);
    storeScore(ENDLESS_SCORE_LEVEL, 4, 44);

    gm()->goShowLeaderBroad();
    EXPECT_EQ(bridge->calls(),
              (Lines{"isSignedIn", "submitScore a1 0", "submitScore a2 0", "submitScore a3 0",
                     "submitScore a4 0", "submitScore a5 11", "submitScore a6 22",
                     "submitScore a7 33", "submitScore a8 44", "showLeaderboards"}));
}

TEST_F(OnlineTest, AndroidWithoutSignInOnlyAsksToSignIn) {
    Common::setPlatformFamily(PlatformFamily::Android);
    bridge->setSignedIn(false);
    gm()->goShowLeaderBroad();
    // The exact list shows that no score is sent and no board is shown until the player has signed
    // in.
    EXPECT_EQ(bridge->calls(), (Lines{"isSignedIn", "signIn"}));
}

TEST_F(OnlineTest, IosLeaderboardsSumTheWonLevelsOnly) {
    Common::setPlatformFamily(PlatformFamily::Ios);
    // With 3 stored here, levels 0 to 3 count as won and level 4 is the current one. Its 5000 must
    // stay out: speed 1 gives 603, not 5603.
    CommonStorage::shareCommonStorage()->setIntegerByKey("_current_level_unlock", 3);
    for (int speed = 1; speed <= 4; ++speed) {
        for (int level = 1; level <= 3; ++level) storeScore(level, speed, level * 100 + speed);
        storeScore(4, speed, 5000);  // the current, not yet won level
    }
    storeScore(0, 2, 7);  // level number 0 counts too
    storeScore(ENDLESS_SCORE_LEVEL, 4, 4444);

    // Unlike Android, iOS signs in without asking first. The endless board of speed 1 is the bare
    // prefix, and an endless score that was never stored is sent as 0.
    gm()->goShowLeaderBroad();
    // speed s: (100 + s) + (200 + s) + (300 + s), plus 7 at speed 2.
    EXPECT_EQ(bridge->calls(),
              (Lines{"signIn", "submitScore grp.test.slow 603", "submitScore grp.test.medium 613",
                     "submitScore grp.test.high 609", "submitScore grp.test.super 612",
                     "submitScore grp.test 0", "submitScore grp.test.medium.endless 0",
                     "submitScore grp.test.high.endless 0",
                     "submitScore grp.test.super.endless 4444", "showLeaderboards"}));
}

// Stored scores near the top of an int (edited by hand): their sum is kept at the largest
// score a board takes instead of wrapping round to a negative one.
TEST_F(OnlineTest, LeaderboardTotalsDoNotOverflow) {
    Common::setPlatformFamily(PlatformFamily::Ios);
    CommonStorage::shareCommonStorage()->setIntegerByKey("_current_level_unlock", 3);
    // Four levels at 2000000000 add up to 8000000000, far over the largest int, 2147483647; speed
    // 2 does the same below zero. Both ends of the range are therefore tried.
    for (int level = 0; level <= 3; ++level) {
        storeScore(level, 1, 2000000000);
        storeScore(level, 2, -2000000000);
    }
    gm()->goShowLeaderBroad();
    const Lines calls = bridge->calls();
    // Guards the indexing below. Entry 0 is the sign-in, so entries 1 and 2 are the totals of
    // speeds 1 and 2.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[1], "submitScore grp.test.slow 2147483647");
    EXPECT_EQ(calls[2], "submitScore grp.test.medium -2147483648");
}

TEST_F(OnlineTest, BadConfigFilesGiveOneLineAndTheBuiltInValues) {
    const GameConfig builtIn = GameConfig::builtIn();
    const struct {
        const char* name;
        const char* text;
        const char* logged;
    } cases[] = {
        {"not json", "{ probeUrl: ", "is not valid JSON"},
        {"not an object", "[1, 2, 3]", "is not a JSON object"},
        {"short board list",
         R"({"probeUrl": "http://x/", "shareLinkIos": "s", "shareLinkAndroid": "s",
            "rateLinkIos": "r", "rateLinkAndroid": "r", "leaderboardPrefixIos": "p",
            "leaderboardsAndroid": ["only", "two"]})",
         "\"leaderboardsAndroid\" is not a list of 8 strings"},
    };
    // The short board list has to stay the last case, because the probeUrl check after the loop
    // reads the configuration that it leaves behind.
    for (const auto& c : cases) {
        engine::logsink::clearCaptured();
        useConfig(c.text);
        const GameConfig& config = GameConfig::get();
        // A list of the wrong length is dropped whole; its two strings are not mixed with built-in
        // ones.
        EXPECT_EQ(config.leaderboardsAndroid, builtIn.leaderboardsAndroid) << c.name;
        const Lines& lines = engine::logsink::captured();
        ASSERT_EQ(lines.size(), 1u) << c.name << ": " << ::testing::PrintToString(lines);
        EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("config.json"), std::string::npos) << lines[0];
    }
    // The good fields of a partly bad file are kept.
    EXPECT_EQ(GameConfig::get().probeUrl, "http://x/");

    engine::logsink::clearCaptured();
    // Set by hand, since useConfig would create the file.
    GameOptions::instance().configFile = dir + "/absent.json";
    GameConfig::reload();
    EXPECT_EQ(GameConfig::get().probeUrl, builtIn.probeUrl);
    ASSERT_EQ(engine::logsink::captured().size(), 1u);
    EXPECT_NE(engine::logsink::captured()[0].find("absent.json"), std::string::npos);
}

// -- connectivity probe ------------------------------------------------------------------

// Answers every GET with no response object at all.
class NoResponseHttp : public engine::HttpClient {
public:
    // The callback is copied into the posted task, as it runs in a later frame, after send has
    // returned.
    void send(const engine::HttpRequest&, Callback cb) override {
        engine::App::instance().postToMainThread([cb] { cb(nullptr); });
    }
    void cancelAll() override {}
};

// The exact log of a probe, in order. Both outcomes have three lines, while a null response gives
// only two, which is why the waits below differ in their counts.
const Lines PROBE_OK{"response is true", "response->isSucceed() is true",
                     "Internet connection available"};
const Lines PROBE_FAILED{"response is true", "response->isSucceed() is false",
                         "No internet connection"};

TEST_F(OnlineTest, ScriptedProbeAnswersSetAndClearTheFlag) {
    auto scripted = std::make_unique<engine::ScriptedHttp>();
    // Taken before the move, so that answers can still be set once the App owns the client. It is
    // not used after the client is replaced further down.
    engine::ScriptedHttp* http = scripted.get();
    engine::App::instance().setHttp(std::move(scripted));
    CommonInternet* internet = CommonInternet::sharedCommonInternet();
    EXPECT_FALSE(internet->getIsConnectAviable());

    engine::HttpResponse ok;
    ok.succeeded = true;
    ok.status = 200;
    http->setAnswer("http://127.0.0.1:1/", ok);
    internet->checkConnectAviable();
    // Waits on the log and not on the flag, so the same wait serves for success and failure.
    ASSERT_TRUE(pumpUntil([&] { return engine::logsink::captured().size() >= 3; }, 5));
    EXPECT_TRUE(internet->getIsConnectAviable());
    EXPECT_EQ(engine::logsink::captured(), PROBE_OK);

    engine::logsink::clearCaptured();
    // A default response has not succeeded, so it stands for a failed request.
    http->setAnswer("http://127.0.0.1:1/", engine::HttpResponse{});
    internet->checkConnectAviable();
    ASSERT_TRUE(pumpUntil([&] { return engine::logsink::captured().size() >= 3; }, 5));
    EXPECT_FALSE(internet->getIsConnectAviable());
    EXPECT_EQ(engine::logsink::captured(), PROBE_FAILED);

    engine::logsink::clearCaptured();
    // The failed probe has already cleared the flag; it is raised again so that the null response
    // is seen to clear it.
    internet->setIsConnectAviable(true);
    engine::App::instance().setHttp(std::make_unique<NoResponseHttp>());
    internet->checkConnectAviable();
    ASSERT_TRUE(pumpUntil([&] { return engine::logsink::captured().size() >= 2; }, 5));
    EXPECT_FALSE(internet->getIsConnectAviable());
    EXPECT_EQ(engine::logsink::captured(), (Lines{"response is false", "No internet connection"}));
}

TEST_F(OnlineTest, ProbeOverLoopbackHttp) {
    LoopbackServer server;
    server.on("/", {});
    server.on("/stall", {"", "", "", true});
    server.on("/missing", {"404 Not Found", "", "", false});
    server.on("/huge", {"200 OK", "", std::string(100000, 'x'), false});
    server.start();
    engine::App::instance().setHttp(engine::createCurlHttp());
    CommonInternet* internet = CommonInternet::sharedCommonInternet();

    // Nothing listens on this port. The mistyped addresses use it too: had one been turned into a
    // proper http address, the reason would be a refused connection and not the address itself.
    const std::string port = std::to_string(LoopbackServer::closedPort());
    const std::string closed = "http://127.0.0.1:" + port + "/";
    // In this order: a success, then failures after it, a success again, then a stall. A
    // failure says why in a line of its own.
    const struct {
        std::string url;
        bool connected;
        const char* why;
    } cases[] = {
        {server.url("/"), true, nullptr},
        {closed, false, "connection refused"},
        {server.url("/"), true, nullptr},
        {server.url("/missing"), false, "HTTP status 404"},
        {server.url("/huge"), false, "answer too large"},
        // A mistyped address is not guessed into another one.
        {"127.0.0.1:" + port + "/", false, "not an http or https address"},
        {"htp://127.0.0.1:" + port + "/", false, "not an http or https address"},
        {server.url("/stall"), false, "timed out"},
    };
    for (const auto& c : cases) {
        // Only probeUrl is given. useConfig reads the file at once, so whatever it logs is cleared
        // before the probe starts.
        useConfig(R"({"probeUrl": ")" + c.url + "\"}");
        engine::logsink::clearCaptured();
        internet->checkConnectAviable();
        // Three lines end the wait although a failure has four. The condition is checked only
        // between frames, so the line with the reason must be logged in the same frame as the
        // others. The ten seconds must stay longer than the client's own time limit, or the
        // stalled request would fail here.
        ASSERT_TRUE(pumpUntil([] { return engine::logsink::captured().size() >= 3; }, 10)) << c.url;
        EXPECT_EQ(internet->getIsConnectAviable(), c.connected) << c.url;
        Lines lines = engine::logsink::captured();
        if (c.why) {
            ASSERT_EQ(lines.size(), 4u) << c.url << ": " << ::testing::PrintToString(lines);
            EXPECT_NE(lines[3].find(c.why), std::string::npos) << lines[3];
            EXPECT_NE(lines[3].find(c.url), std::string::npos) << lines[3];
            // With the reason checked and removed, the remaining three lines can be compared with
            // the usual log of a failure.
            lines.pop_back();
        }
        EXPECT_EQ(lines, c.connected ? PROBE_OK : PROBE_FAILED) << c.url;
    }
}

TEST_F(OnlineTest, AMistypedProbeUrlIsPointedOutAndKept) {
    for (const char* url : {"htp://example.org/", "www.example.org", ""}) {
        engine::logsink::clearCaptured();
        std::string text = TEST_CONFIG;
        // Only the address changes, so the single log line expected below can only be about it. If
        // the literal no longer matched TEST_CONFIG, find would return npos and replace would
        // throw.
        text.replace(text.find("http://127.0.0.1:1/"), std::strlen("http://127.0.0.1:1/"), url);
        useConfig(text);
        // The address is kept as written, even when empty; it is neither corrected nor replaced by
        // the built-in one.
        EXPECT_EQ(GameConfig::get().probeUrl, url);
        const Lines& lines = engine::logsink::captured();
        ASSERT_EQ(lines.size(), 1u) << url << ": " << ::testing::PrintToString(lines);
        EXPECT_NE(lines[0].find("\"probeUrl\""), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("offline"), std::string::npos) << lines[0];
    }
}

TEST_F(OnlineTest, AProbeWithoutANetworkThreadLeavesTheGameOffline) {
    engine::App::instance().setHttp(engine::createCurlHttp(/*withWorker=*/false));
    CommonInternet* internet = CommonInternet::sharedCommonInternet();
    // Raised first, so that the check below proves the probe cleared it.
    internet->setIsConnectAviable(true);
    engine::logsink::clearCaptured();
    internet->checkConnectAviable();
    // Waits for four lines: the three of a failed probe and then the reason, read as entry 3
    // below.
    ASSERT_TRUE(pumpUntil([] { return engine::logsink::captured().size() >= 4; }, 5));
    EXPECT_FALSE(internet->getIsConnectAviable());
    EXPECT_NE(engine::logsink::captured()[3].find("no thread"), std::string::npos);
}

}  // namespace
