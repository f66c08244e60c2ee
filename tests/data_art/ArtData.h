// Helpers of the art data tests: the built data tree, its layouts and its atlas, read as
// plain JSON.
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace artdata {

inline std::string dataPath(const std::string& rel) {
    return std::string(TESSELLON_TEST_DATA_DIR) + "/" + rel;
}

inline nlohmann::json readJson(const std::string& path) {
    std::ifstream in(path);
    if (!in) return nullptr;
    return nlohmann::json::parse(in, nullptr, false);
}

inline nlohmann::json layout(const std::string& file) {
    return readJson(dataPath("ipad/layers/" + file));
}

// The direct child of `node` named `name`, or null: the game looks its widgets up among
// direct children only.
inline const nlohmann::json* child(const nlohmann::json& node, const std::string& name) {
    if (!node.contains("children")) return nullptr;
    for (const auto& c : node["children"])
        if (c.value("name", "") == name) return &c;
    return nullptr;
}

// Follows a slash-separated path of direct children from `node`.
inline const nlohmann::json* path(const nlohmann::json& node, const std::string& p) {
    const nlohmann::json* at = &node;
    size_t start = 0;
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
    out.push_back(&node);
    if (node.contains("children"))
        for (const auto& c : node["children"]) collect(c, out);
}

inline const char* const kLayouts[] = {
    "MainScene.csb",       "PlayScene.csb",       "MapLevel_0.csb",     "ChoiceItemScene.csb",
    "popup_gameover.csb",  "popup_pause.csb",     "popup_gamewin.csb",  "popup_help.csb",
    "popup_setting.csb",   "popup_getcoin.csb",   "popup_confirm.csb",  "scurity.csb"};

}  // namespace artdata
