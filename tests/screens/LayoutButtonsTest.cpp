// Every button a layout shows must do something on this desktop build: it has to be one of
// the names its screen or popup wires, at the place the code looks for it (a direct child
// of the root, or of the panel "parent" for popups). Share, leaderboard and rating buttons
// do nothing on the desktop, and the shared popups' yes / no tags only click, so the
// layouts must not carry them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kLayouts = fs::path(TESSELLON_SOURCE_DIR) / "assets/layouts";

// Buttons as "path/name" below the root, with their visibility.
void collectButtons(const json& node, const std::string& path, std::vector<std::string>& out) {
    for (const json& child : node.value("children", json::array())) {
        const std::string name = child.value("name", std::string());
        const std::string here = path.empty() ? name : path + "/" + name;
        if (child.value("type", std::string()) == "button" && child.value("visible", true)) {
            out.push_back(here);
        }
        collectButtons(child, here, out);
    }
}

struct LayoutCase {
    const char* file;
    std::regex allowed;  // the full "path/name" of every button it may show
};

// The shared scene buttons that act on the desktop (btn_score, btn_facebook and btn_retry
// do not).
const std::string kSceneButtons =
    "btn_pause|btn_setting|btn_classic|btn_endless|btn_theme|btn_play|btn_backtomain|btn_coin|btn_"
    "help|btn_editor";

class LayoutButtons : public ::testing::TestWithParam<int> {};

const std::vector<LayoutCase>& cases() {
    static const std::vector<LayoutCase> all = {
        {"MainScene.csb", std::regex(kSceneButtons)},
        {"PlayScene.csb", std::regex(kSceneButtons)},
        {"ChoiceItemScene.csb", std::regex(kSceneButtons + "|btn_item_[0-7]|selecting/btn_[0-2]")},
        {"EditorScene.csb", std::regex("btn_ed_(paint|erase|select|mirror|copy|paste|undo|redo|"
                                       "check|test|share|open|save|levels|help|back)")},
        {"MapLevel_0.csb", std::regex("btn_level_([0-9]|[1-3][0-9])|btn_backtomain|btn_coin")},
        {"popup_pause.csb",
         std::regex(
             "parent/(btn_backtomain|btn_replay|btn_nextlevel|btn_resume|btn_sound|btn_music)")},
        {"popup_gamewin.csb",
         std::regex(
             "parent/(btn_backtomain|btn_replay|btn_nextlevel|btn_resume|btn_sound|btn_music)")},
        {"popup_gameover.csb",
         std::regex(
             "parent/(btn_backtomain|btn_replay|btn_nextlevel|btn_resume|btn_sound|btn_music)")},
        {"popup_help.csb",
         std::regex(
             "parent/(btn_backtomain|btn_replay|btn_nextlevel|btn_resume|btn_sound|btn_music)")},
        {"popup_setting.csb", std::regex("parent/"
                                         "(btn_backtomain|btn_sound|btn_music|btn_aim|btn_level_up|"
                                         "btn_level_down|btn_reduce_motion)")},
        {"popup_getcoin.csb", std::regex("parent/(btn_free_coin|btn_resume)")},
        {"popup_confirm.csb", std::regex("parent/(btn_resume|btn_yes)")},
    };
    return all;
}

TEST_P(LayoutButtons, EveryShownButtonIsWiredToAnAction) {
    const LayoutCase& c = cases()[GetParam()];
    std::ifstream in(kLayouts / c.file);
    ASSERT_TRUE(in.good()) << c.file;
    const json doc = json::parse(in, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << c.file;
    std::vector<std::string> buttons;
    collectButtons(doc.at("root"), "", buttons);
    EXPECT_FALSE(buttons.empty()) << c.file;
    std::set<std::string> seen;
    for (const std::string& b : buttons) {
        EXPECT_TRUE(std::regex_match(b, c.allowed)) << c.file << ": " << b << " does nothing";
        EXPECT_TRUE(seen.insert(b).second)
            << c.file << ": " << b << " twice (only the first is wired)";
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutButtons,
                         ::testing::Range(0, static_cast<int>(cases().size())),
                         [](const ::testing::TestParamInfo<int>& p) {
                             std::string name = cases()[p.param].file;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
