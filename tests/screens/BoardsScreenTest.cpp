// The leaderboards on the booted game with a boards service configured (answers scripted):
// the menu's button, the player's key, the runs sent once and kept while offline, the
// boards shown; and with no service, nothing of it at all.
#include <sodium.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "game/Boards.h"
#include "game/BoardsClient.h"
#include "game/BoardsPlayer.h"
#include "game/GameOptions.h"
#include "game/PlayerName.h"
#include "game/RunCapture.h"
#include "game/RunFile.h"
#include "game/SceneIds.h"
#include "screens/BoardsScene.h"
#include "screens/MainScene.h"
#include "screens/ScreensFixture.h"
#include "support/TempDir.h"

namespace screens_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kUrl = "http://127.0.0.1:9";

engine::HttpResponse answer(long status, const std::string& body) {
    engine::HttpResponse r;
    r.status = status;
    r.succeeded = status >= 200 && status < 300;
    r.body = body;
    return r;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class BoardsScreen : public ::testing::Test {
protected:
    void SetUp() override { start(true); }
    void TearDown() override { harness.reset(); }

    void start(bool withService) {
        harness.reset();
        const fs::path config = dir.path() / "config.json";
        json c = json::parse(
            readAll(fs::path(TESSELLON_SOURCE_DIR) / "tests/support/offline-config.json"));
        if (withService) c["boardsUrl"] = std::string(kUrl) + "/";
        std::ofstream(config) << c.dump();
        test::HarnessOptions o;
        o.saveDir = (dir.path() / "save").string();
        fs::create_directories(o.saveDir);
        GameOptions::instance().configFile = config.string();
        harness = std::make_unique<test::Harness>(o);
        harness->step(kBootFrames);
        Boards::instance().setUp(o.saveDir);
    }

    test::Harness& h() { return *harness; }
    fs::path save() const { return dir.path() / "save"; }
    int sceneId() { return SceneHandler::sharedSceneHandler()->getCurSceneID(); }

    // A run file in the save folder, bound to this game's player (or to no one).
    void keepRun(int level, int score, bool bound) {
        RunFile run;
        run.build = RunFile::buildId();
        run.level = level;
        run.steps = 100;
        run.won = true;
        run.score = score;
        run.events = {{3, RunFile::Kind::Began, 0.0f}, {9, RunFile::Kind::Ended, 0.0f}};
        if (bound) {
            const auto start =
                Boards::instance().player()->boundStart(static_cast<uint64_t>(level));
            run.random = {start.first, 0};
            run.nonce = start.second;
        }
        ASSERT_TRUE(run.save(save().string()));
    }

    // The service's answers for one player with `rank` on classic-2 (0: not on it).
    void answerBoards(int rank) {
        const std::string key = Boards::instance().player()->key();
        json mine = rank ? json{{"rank", rank}, {"value", 4450}} : json(nullptr);
        h().http().setAnswer(std::string(kUrl) + "/v1/players/" + key,
                             answer(200, json{{"player", key},
                                              {"name", "Ann"},
                                              {"waiting", 1},
                                              {"boards", {{"classic-2", mine}}}}
                                             .dump()));
        json top = json::array();
        for (int i = 1; i <= 5; ++i)
            top.push_back({{"rank", i},
                           {"player", std::string(64, 'a')},
                           {"name", i == 1 ? "Bo\x1b[31m" : "P" + std::to_string(i)},
                           {"value", 9000 - i}});
        h().http().setAnswer(std::string(kUrl) + "/v1/boards/classic-2/top?n=5",
                             answer(200, json{{"board", "classic-2"}, {"entries", top}}.dump()));
        json around = json::array();
        for (int r = rank - 2; r <= rank + 2; ++r)
            around.push_back({{"rank", r},
                              {"player", r == rank ? key : std::string(64, 'b')},
                              {"name", r == rank ? "Ann" : "Q"},
                              {"value", 5000 - r}});
        h().http().setAnswer(std::string(kUrl) + "/v1/boards/classic-2/around/" + key + "?n=2",
                             answer(200, json{{"board", "classic-2"}, {"entries", around}}.dump()));
    }

    int posts() const {
        int n = 0;
        for (const std::string& r : harness->http().requested()) n += r.rfind("POST ", 0) == 0;
        return n;
    }

    void openBoards() {
        ASSERT_TRUE(h().tapNode(MainScene::LEADERBOARD_BUTTON));
        h().step(kFadeFrames + 10);
    }

    test::TempDir dir{"boards-screen"};
    std::unique_ptr<test::Harness> harness;
};

TEST_F(BoardsScreen, NoServiceNoButtonNoKeyNoRequest) {
    start(false);
    EXPECT_EQ(h().find(MainScene::LEADERBOARD_BUTTON), nullptr);
    EXPECT_FALSE(Boards::instance().enabled());
    EXPECT_EQ(Boards::instance().player(), nullptr);
    EXPECT_FALSE(fs::exists(save() / BoardsPlayer::FILE_NAME));
    // The editor's button stays where the layout puts it.
    const engine::Node* editor = h().find("btn_editor");
    ASSERT_NE(editor, nullptr);
    EXPECT_FLOAT_EQ(editor->getPercentPosition()->x, 0.5f);
    for (const std::string& r : h().http().requested())
        EXPECT_EQ(r.find("/v1/"), std::string::npos) << r;
}

TEST_F(BoardsScreen, TheKeyIsMadeOnceKeptPrivateAndABrokenOneReplaced) {
    BoardsPlayer* p = Boards::instance().player();
    ASSERT_NE(p, nullptr);
    const fs::path file = save() / BoardsPlayer::FILE_NAME;
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string key = p->key();
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(BoardsPlayer::openOrCreate(save().string())->key(), key);  // read back

    // Until one is picked, the name is "Player" and the key's first four digits, upper case.
    std::string digits = key.substr(0, 4);
    for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(p->name(), "Player " + digits);

    // The name is checked before it is kept.
    std::string why;
    EXPECT_FALSE(p->setName("a\x1b[31mb", why));
    EXPECT_FALSE(p->setName(std::string(25, 'x'), why));
    EXPECT_TRUE(p->setName("Ann", why)) << why;
    EXPECT_EQ(BoardsPlayer::openOrCreate(save().string())->name(), "Ann");

    // A signed run verifies with the public key, over what the service checks.
    const json env = json::parse(p->envelope("{\"run\":1}"));
    const std::string message = "tessellon run\n" + key + "\nAnn\n{\"run\":1}";
    unsigned char pk[32], sig[64];
    sodium_hex2bin(pk, 32, key.data(), key.size(), nullptr, nullptr, nullptr);
    const std::string sigHex = env["signature"];
    sodium_hex2bin(sig, 64, sigHex.data(), sigHex.size(), nullptr, nullptr, nullptr);
    EXPECT_EQ(crypto_sign_verify_detached(
                  sig, reinterpret_cast<const unsigned char*>(message.data()), message.size(), pk),
              0);

    for (const char* broken : {"", "{not json", "{\"secret\":\"zz\"}", "[1,2]"}) {
        SCOPED_TRACE(broken);
        std::ofstream(file) << broken;
        const auto again = BoardsPlayer::openOrCreate(save().string());
        ASSERT_TRUE(again.has_value());
        EXPECT_NE(again->key(), key);
        EXPECT_EQ(readAll(file.string() + ".broken"), broken);
        EXPECT_EQ(BoardsPlayer::openOrCreate(save().string())->key(), again->key());
    }
}

TEST_F(BoardsScreen, RunsAreBoundToThePlayersKey) {
    const std::string key = Boards::instance().player()->key();
    RunCapture::instance().begin(false, 1, 2, false, {});
    const engine::RandomState start = engine::randomState();
    RunCapture::instance().end();
    const auto [seed, nonce] = Boards::instance().player()->boundStart(42);
    std::string why;
    struct Case {
        const char* what;
        std::string key;
        runbinding::Start start;
        bool bound;
    };
    const std::string other(64, 'c');
    const Case cases[] = {
        {"the run as played", key, {seed, 0, nonce}, true},
        {"another player's key", other, {seed, 0, nonce}, false},
        {"another nonce", key, {seed, 0, "0123456789abcdef"}, false},
        {"draws made before the start", key, {seed, 5, nonce}, false},
        {"no nonce", key, {seed, 0, ""}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runbinding::startIsBound(c.key, c.start, why), c.bound) << c.what << ": " << why;
    // The field's start is one such bound start: its draws begin at 0.
    EXPECT_EQ(start.draws, 0u);
}

TEST_F(BoardsScreen, RunsGoOnceAndWaitWhileOfflineAndTheBoardShows) {
    keepRun(1, 4450, true);
    keepRun(2, 5000, false);  // played before the boards: not sendable
    // Offline: nothing answers. The screen opens, says so and stays usable.
    openBoards();
    ASSERT_EQ(sceneId(), SCENE_BOARDS);
    h().step(5);
    EXPECT_EQ(posts(), 1);
    auto* scene = [&]() -> BoardsScene* {
        for (engine::Node* c : h().scene()->getChildren())
            if (auto* s = dynamic_cast<BoardsScene*>(c)) return s;
        return nullptr;
    }();
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(scene->statusText().find("offline"), std::string::npos) << scene->statusText();
    EXPECT_NE(scene->statusText().find("1 of your runs wait"), std::string::npos);
    EXPECT_EQ(h().labelText(BoardsScene::STATE_NODE), "offline");
    h().keyBack();
    h().step(kFadeFrames + 5);
    EXPECT_EQ(sceneId(), SCENE_MAIN);

    // Online: the waiting run goes, signed by the player, then the board is asked for.
    h().http().setPostAnswer(std::string(kUrl) + "/v1/runs", answer(202, "{\"id\":7}"));
    answerBoards(12);
    openBoards();
    h().step(10);
    ASSERT_EQ(posts(), 2);
    const json sent = json::parse(h().http().posted().back());
    EXPECT_EQ(sent["player"], Boards::instance().player()->key());
    EXPECT_EQ(json::parse(sent["run"].get<std::string>())["score"], 4450);
    // Its rows: the first five, a gap, the two around and the player; names shown safely.
    std::vector<std::string> texts;
    for (engine::Node* n : h().find("boards_rows")->getChildren())
        if (auto* l = dynamic_cast<engine::Label*>(n)) texts.push_back(l->getString());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Bo[31m"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "..."), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "12."), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "14."), texts.end());
    EXPECT_EQ(h().labelText("my_rank"), "12.");
    EXPECT_EQ(h().labelText(BoardsScene::STATE_NODE), "shown");
    scene = nullptr;
    for (engine::Node* c : h().scene()->getChildren())
        if (auto* s = dynamic_cast<BoardsScene*>(c)) scene = s;
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(scene->statusText().find("number 12"), std::string::npos) << scene->statusText();
    EXPECT_NE(scene->statusText().find("waiting for verification"), std::string::npos);

    // Next opening: nothing new to send.
    h().keyBack();
    h().step(kFadeFrames + 5);
    openBoards();
    h().step(10);
    EXPECT_EQ(posts(), 2);
}

TEST_F(BoardsScreen, ARefusedRunIsSaidAndNotSentAgain) {
    keepRun(1, 4450, true);
    h().http().setPostAnswer(std::string(kUrl) + "/v1/runs",
                             answer(422, "{\"error\":\"the score reached is 10\"}"));
    answerBoards(0);
    openBoards();
    h().step(10);
    EXPECT_EQ(posts(), 1);
    EXPECT_TRUE(h().logContains("the score reached is 10"));
    h().keyBack();
    h().step(kFadeFrames + 5);
    openBoards();
    h().step(10);
    EXPECT_EQ(posts(), 1);
}

// The name is typed in its field: kept when the rules take it (and read back from the key
// file), refused with the reason on screen, given up with Escape without leaving the
// screen; a proposal still replaces it in one tap.
TEST_F(BoardsScreen, TheNameIsTypedCheckedAndKept) {
    openBoards();
    ASSERT_EQ(sceneId(), SCENE_BOARDS);
    BoardsScene* scene = nullptr;
    for (engine::Node* c : h().scene()->getChildren())
        if (auto* s = dynamic_cast<BoardsScene*>(c)) scene = s;
    ASSERT_NE(scene, nullptr);
    auto* field = dynamic_cast<engine::TextField*>(h().find(BoardsScene::NAME_FIELD));
    ASSERT_NE(field, nullptr);
    BoardsPlayer* p = Boards::instance().player();
    const std::string first = p->name();
    EXPECT_EQ(field->getText(), first);
    EXPECT_EQ(field->maxChars(), PLAYER_NAME_MAX_CHARS);
    auto type = [&](const std::string& text) { h().app().injectText(text); };
    auto key = [&](engine::KeyCode k) {
        h().app().pressKey(k);
        h().app().releaseKey(k);
        h().step();
    };
    auto clear = [&] {
        for (size_t i = 0; i < PLAYER_NAME_MAX_CHARS; ++i)
            h().app().releaseKey(engine::KeyCode::Delete);
    };
    const struct {
        const char* typed;
        const char* kept;  // nullptr: refused, the name stays
    } cases[] = {
        {"  Zo\xc3\xa9   Ann ", "Zo\xc3\xa9 Ann"},  // spaces at the ends and doubled dropped
        {"   ", nullptr},                           // nothing left: refused, with the reason
        {"Bo\x1b[31m", "Bo[31m"},                   // the escape never reaches the name
    };
    std::string kept = first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(h().tapNode(BoardsScene::NAME_FIELD));
        h().step();
        ASSERT_TRUE(field->isFocused());
        EXPECT_TRUE(h().find("btn_bd_name_ok")->isVisible());
        clear();
        type(c.typed);
        key(engine::KeyCode::Enter);
        EXPECT_FALSE(field->isFocused());
        if (c.kept) kept = c.kept;
        EXPECT_EQ(p->name(), kept);
        EXPECT_EQ(field->getText(), kept);
        // The screen says why a name is refused, and when a new one shows.
        EXPECT_NE(scene->statusText().find(c.kept ? "shows on the boards with your next run"
                                                  : "This name cannot be kept: the name must be "
                                                    "1 to 24 characters."),
                  std::string::npos)
            << scene->statusText();
    }
    EXPECT_EQ(BoardsPlayer::openOrCreate(save().string())->name(), "Bo[31m");

    // The limit counts characters: 30 two-byte ones leave 24.
    ASSERT_TRUE(h().tapNode(BoardsScene::NAME_FIELD));
    clear();
    std::string many;
    for (int i = 0; i < 30; ++i) many += "\xc3\xa9";
    type(many);
    ASSERT_TRUE(h().tapNode("btn_bd_name_ok"));  // confirms as Enter does
    h().step();
    EXPECT_EQ(p->name(), many.substr(0, 48));

    // Escape gives the typing up: the name stays and so does the screen.
    ASSERT_TRUE(h().tapNode(BoardsScene::NAME_FIELD));
    type("zzz");
    key(engine::KeyCode::Back);
    h().step(kFadeFrames + 5);
    EXPECT_EQ(sceneId(), SCENE_BOARDS);
    EXPECT_EQ(p->name(), many.substr(0, 48));
    EXPECT_EQ(field->getText(), p->name());
    EXPECT_FALSE(h().find("btn_bd_name_ok")->isVisible());

    // A proposal, while typing or not, replaces the name at once.
    ASSERT_TRUE(h().tapNode(BoardsScene::NAME_FIELD));
    type("q");
    ASSERT_TRUE(h().tapNode("btn_bd_name"));
    h().step();
    EXPECT_EQ(p->name().rfind(BoardsScene::proposedName(0), 0), 0u) << p->name();
    EXPECT_EQ(field->getText(), p->name());
}

// Names from the service are drawn with what the font has: a character it lacks is a '?'.
TEST(BoardsNames, CharactersTheFontLacksAreDrawnAsQuestionMarks) {
    test::Harness h;
    const struct {
        const char* name;
        const char* drawn;
    } cases[] = {
        {"Zo\xc3\xa9", "Zo\xc3\xa9"},
        {"\xe5\x90\x8d\xe5\x89\x8d Bo", "?? Bo"},
        {"A\xe2\x80\xae"
         "B\x07",
         "AB"},  // the mark that turns text, a bell
        {"x\xffy", "xy"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::Label::drawable(c.name, "Comfortaa-Bold.ttf"), c.drawn) << c.name;
}

TEST(BoardsConfig, TheAddressIsOptionalAndCheckedWhenGiven) {
    const struct {
        const char* field;  // the JSON after "boardsUrl": (nullptr: absent)
        const char* url;
    } cases[] = {
        {nullptr, ""},
        {"\"http://boards.example:8080/\"", "http://boards.example:8080"},
        {"\"https://boards.example\"", "https://boards.example"},
        {"\"ftp://boards.example\"", ""},
        {"\"http://boards.example/?x=1\"", ""},
        {"42", ""},
        {"\"\"", ""},
    };
    for (const auto& c : cases) {
        const std::string text =
            c.field ? std::string("{\"boardsUrl\":") + c.field + "}" : std::string("{}");
        EXPECT_EQ(GameConfig::parse(text, "test").boardsUrl, c.url) << text;
    }
}

}  // namespace
}  // namespace screens_test
