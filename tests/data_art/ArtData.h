// Helpers of the art data tests: the built data tree, its layouts and its atlas, read as
// plain JSON.
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace artdata {

// Reads files of the built data tree as JSON and finds nodes inside them by name. A file name is
// joined to the data root fixed at compile time and parsed into a document returned by value; the
// lookup helpers then return pointers into that document, so it must outlive them. Failures come
// back as values for the tests to assert on, not as exceptions from opening or parsing. The tables
// at the end give those tests the layouts and node paths to loop over.
inline std::string dataPath(const std::string& rel) {
    return std::string(TESSELLON_TEST_DATA_DIR) + "/" + rel;
}

inline nlohmann::json readJson(const std::string& path) {
    std::ifstream in(path);
    if (!in) return nullptr;
    // With exceptions turned off, malformed text gives a discarded value, for which is_object() is
    // false, just as it is for the null of an unopened file.
    return nlohmann::json::parse(in, nullptr, false);
}

inline nlohmann::json layout(const std::string& file) {
    return readJson(dataPath("ipad/layers/" + file));
}

// The direct child of `node` named `name`, or null: the game looks its widgets up among
// direct children only.
inline const nlohmann::json* child(const nlohmann::json& node, const std::string& name) {
    // contains() is false for anything but an object, so null or discarded JSON ends here as "not
    // found".
    if (!node.contains("children")) return nullptr;
    // The loop must bind by reference, since the address of the element is returned. The first of
    // several children with the same name wins.
    for (const auto& c : node["children"])
        if (c.value("name", "") == name) return &c;
    return nullptr;
}

// Follows a slash-separated path of direct children from `node`.
inline const nlohmann::json* path(const nlohmann::json& node, const std::string& p) {
    const nlohmann::json* at = &node;
    size_t start = 0;
    // "wall_2/score" has 12 characters: the first round takes "wall_2" and sets start to 7, the
    // second takes "score" and sets it to 13, which ends the loop. A missing step makes `at` null
    // and stops it sooner.
    while (at && start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        at = child(*at, p.substr(start, end - start));
        start = end + 1;
    }
    return at;
}

// Every node of a tree, the root first.
inline void collect(const nlohmann::json& node, std::vector<const nlohmann::json*>& out) {
    // Appends without clearing `out`; the pointers hold only while the tree is neither changed nor
    // destroyed.
    out.push_back(&node);
    if (node.contains("children"))
        for (const auto& c : node["children"]) collect(c, out);
}

// Names as layout() takes them. A layout left out of this list is passed over by the looping tests
// without a failure.
inline const char* const kLayouts[] = {
    "MainScene.csb",      "PlayScene.csb",     "MapLevel_0.csb",    "ChoiceItemScene.csb",
    "popup_gameover.csb", "popup_pause.csb",   "popup_gamewin.csb", "popup_help.csb",
    "popup_setting.csb",  "popup_getcoin.csb", "popup_confirm.csb", "scurity.csb"};

// One lookup: `file` goes to layout() and `path` to path(), with a slash between levels.
struct Required {
    const char* file;
    const char* path;  // direct children from the layout root
};

// What the screens look up, by name, among direct children.
inline const Required kRequired[] = {
    {"MainScene.csb", "main_bg"},
    {"MainScene.csb", "main_title"},
    {"MainScene.csb", "btn_classic"},
    {"MainScene.csb", "btn_endless"},
    {"MainScene.csb", "btn_setting"},
    {"MainScene.csb", "btn_help"},
    {"MainScene.csb", "btn_coin"},
    {"PlayScene.csb", "wall_0"},
    {"PlayScene.csb", "wall_1"},
    {"PlayScene.csb", "wall_2"},
    {"PlayScene.csb", "wall_2/score"},
    {"PlayScene.csb", "wall_2/life"},
    {"PlayScene.csb", "wall_2/highscore"},
    {"PlayScene.csb", "wall_2/level"},
    {"PlayScene.csb", "btn_pause"},
    {"MapLevel_0.csb", "btn_backtomain"},
    {"MapLevel_0.csb", "btn_coin/text_coin"},
    {"ChoiceItemScene.csb", "btn_coin/text_coin"},
    {"ChoiceItemScene.csb", "text_level"},
    {"ChoiceItemScene.csb", "selecting/btn_0/item"},
    {"ChoiceItemScene.csb", "selecting/btn_1/item"},
    {"ChoiceItemScene.csb", "selecting/btn_2/item"},
    {"ChoiceItemScene.csb", "selecting/text_cost"},
    {"ChoiceItemScene.csb", "btn_play"},
    {"ChoiceItemScene.csb", "btn_backtomain"},
    {"popup_pause.csb", "parent/btn_resume"},
    {"popup_pause.csb", "parent/btn_replay"},
    {"popup_pause.csb", "parent/btn_backtomain"},
    {"popup_gameover.csb", "parent/score_2"},
    {"popup_gameover.csb", "parent/highscore_2"},
    {"popup_gameover.csb", "parent/btn_replay"},
    {"popup_gameover.csb", "parent/btn_backtomain"},
    {"popup_gamewin.csb", "parent/score_2"},
    {"popup_gamewin.csb", "parent/highscore_2"},
    {"popup_gamewin.csb", "parent/btn_nextlevel"},
    {"popup_gamewin.csb", "parent/btn_replay"},
    {"popup_gamewin.csb", "parent/btn_backtomain"},
    {"popup_help.csb", "parent/btn_resume"},
    {"popup_setting.csb", "parent/btn_backtomain"},
    {"popup_setting.csb", "parent/btn_sound"},
    {"popup_setting.csb", "parent/btn_music"},
    {"popup_setting.csb", "parent/btn_aim"},
    {"popup_setting.csb", "parent/BitmapFontLabel_1_1_0"},
    {"popup_setting.csb", "parent/btn_level_up"},
    {"popup_setting.csb", "parent/btn_level_down"},
    {"popup_getcoin.csb", "parent/btn_free_coin"},
    {"popup_getcoin.csb", "parent/btn_resume"},
    {"popup_confirm.csb", "parent/btn_resume"},
    {"popup_confirm.csb", "parent/text"},
    {"popup_confirm.csb", "parent/btn_yes"},
};

}  // namespace artdata
