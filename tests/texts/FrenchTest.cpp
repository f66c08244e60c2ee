// French as a player sees it: the screens read French, and the catalogue is complete for
// the screens it covers and names no text the game does not have.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "engine/core/Texts.h"
#include "engine/render/Widgets.h"
#include "support/Harness.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::map<std::string, std::string> french() {
    std::map<std::string, std::string> entries;
    std::string why;
    EXPECT_TRUE(engine::Texts::parsePo(
        readFile(fs::path(TESSELLON_SOURCE_DIR) / "assets/texts/fr.po"), entries, why))
        << why;
    return entries;
}

// Every "text" and "title" with a letter in it, anywhere in a layout.
void layoutTexts(const nlohmann::json& node, std::set<std::string>& out) {
    if (node.is_object()) {
        for (const char* key : {"text", "title"}) {
            const auto it = node.find(key);
            if (it != node.end() && it->is_string()) {
                const std::string s = it->get<std::string>();
                if (std::regex_search(s, std::regex("[A-Za-z]"))) out.insert(s);
            }
        }
    }
    if (node.is_structured())
        for (const auto& child : node) layoutTexts(child, out);
}

// The first label below `node` (a button's words).
engine::Label* firstLabel(engine::Node* node) {
    if (!node) return nullptr;
    if (auto* l = dynamic_cast<engine::Label*>(node)) return l;
    for (engine::Node* child : node->getChildren())
        if (engine::Label* l = firstLabel(child)) return l;
    return nullptr;
}

TEST(French, TheMenuAndTheHelpReadFrenchAndEnglishStaysAsItWas) {
    struct Case {
        const char* language;
        const char* classic;
        const char* helpTitle;
        const char* gotIt;
    };
    for (const Case& c : {Case{"en", "Classic", "How to play", "Got it!"},
                          Case{"fr", "Classique", "Comment jouer", "Compris\u00a0!"}}) {
        SCOPED_TRACE(c.language);
        test::HarnessOptions options;
        options.language = c.language;
        test::Harness h(options);
        h.step(150);
        engine::Label* classic = firstLabel(h.find("btn_classic"));
        ASSERT_NE(classic, nullptr);
        EXPECT_EQ(classic->getString(), c.classic);
        ASSERT_TRUE(h.tapNode("btn_help"));
        h.step(60);
        EXPECT_EQ(h.labelText("title"), c.helpTitle);
        engine::Label* gotIt = firstLabel(h.find("btn_resume"));
        ASSERT_NE(gotIt, nullptr);
        EXPECT_EQ(gotIt->getString(), c.gotIt);
    }
}

// The screens of the first release: each of their texts has its French. (A screen added
// later reads English until its texts are translated.)
TEST(French, CoversEveryTextOfTheFirstReleasesScreens) {
    const char* layouts[] = {"MainScene",      "ChoiceItemScene", "PlayScene",     "popup_confirm",
                             "popup_gameover", "popup_gamewin",   "popup_getcoin", "popup_help",
                             "popup_pause",    "popup_setting",   "BoardsScene"};
    // Not words: the cost counter's sign.
    const std::set<std::string> notWords = {"m: 0"};
    const auto fr = french();
    for (const char* name : layouts) {
        SCOPED_TRACE(name);
        const fs::path path =
            fs::path(TESSELLON_SOURCE_DIR) / "assets/layouts" / (std::string(name) + ".csb");
        std::set<std::string> texts;
        layoutTexts(nlohmann::json::parse(readFile(path)), texts);
        EXPECT_FALSE(texts.empty());
        for (const std::string& t : texts) {
            if (!notWords.count(t)) {
                EXPECT_TRUE(fr.count(t)) << "no French for \"" << t << "\"";
            }
        }
    }
    // And the texts the code puts on screen.
    for (const char* t :
         {"Level %i", "LEVEL %i", "Level %i could not be loaded", "No level could be loaded",
          "want to quit ?", "back to main ?", "restart game ?", "Loading…", "Boards",
          "Classic, speed %i", "Endless, speed %i", "Sending your runs...",
          "You are number %i here.", "The boards cannot be reached: you seem to be offline.",
          "Your name on the boards:", "Type a name",
          "This name cannot be kept:", "the name must be 1 to 24 characters"})
        EXPECT_TRUE(fr.count(t)) << "no French for \"" << t << "\"";
}

// A key with a typo never matches: every English text of the catalogue is in a layout or
// in the code.
TEST(French, NamesOnlyTextsTheGameHas) {
    std::string everything;
    for (const char* folder : {"assets/layouts", "src"}) {
        for (const auto& entry :
             fs::recursive_directory_iterator(fs::path(TESSELLON_SOURCE_DIR) / folder)) {
            if (entry.is_regular_file()) everything += readFile(entry.path());
        }
    }
    for (const auto& [english, translation] : french()) {
        const std::string quoted = "\"" + english + "\"";
        EXPECT_NE(everything.find(quoted), std::string::npos) << quoted << " is not in the game";
    }
}

}  // namespace
