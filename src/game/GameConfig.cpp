/*
 * Builds the game's configuration from built-in values overlaid with those of a JSON file. get()
 * chooses the path on first use, loadFile reads the text within a size limit, and parse starts
 * from builtIn() and lets a helper overwrite each field. A helper that rejects a value leaves its
 * field alone, so the result is complete whatever the file holds. The result is kept until
 * reload() drops it.
 */
#include "game/GameConfig.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/DataLimits.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "game/BuildChoices.h"
#include "game/GameOptions.h"

namespace {

constexpr const char* CONFIG_FILE_NAME = "config.json";

// An empty optional means not loaded yet. Being local to the function, it is created on first use,
// whatever the order of static initialisation elsewhere.
std::optional<GameConfig>& loaded() {
    static std::optional<GameConfig> config;
    return config;
}

// `out` must already hold the built-in value, as it is written only when the field is a string. An
// empty string counts as a value and replaces it.
void readString(const nlohmann::json& doc, const char* field, std::string& out,
                const std::string& source) {
    auto it = doc.find(field);
    if (it == doc.end()) {
        engine::log("config: %s has no \"%s\": using the built-in value", source.c_str(), field);
    } else if (!it->is_string()) {
        engine::log("config: %s: \"%s\" is not a string: using the built-in value", source.c_str(),
                    field);
    } else {
        out = it->get<std::string>();
    }
}

// All or nothing: one number among the eight entries leaves the whole built-in list in place,
// never a mixture.
void readBoards(const nlohmann::json& doc, std::array<std::string, GameConfig::BOARD_COUNT>& out,
                const std::string& source) {
    const char* field = "leaderboardsAndroid";
    auto it = doc.find(field);
    if (it == doc.end()) {
        engine::log("config: %s has no \"%s\": using the built-in values", source.c_str(), field);
        return;
    }
    // The type and size are settled first, so the loop indexes only an array known to have every
    // entry.
    bool good = it->is_array() && it->size() == GameConfig::BOARD_COUNT;
    for (size_t i = 0; good && i < GameConfig::BOARD_COUNT; ++i) good = (*it)[i].is_string();
    if (!good) {
        engine::log("config: %s: \"%s\" is not a list of %zu strings: using the built-in values",
                    source.c_str(), field, GameConfig::BOARD_COUNT);
        return;
    }
    for (size_t i = 0; i < GameConfig::BOARD_COUNT; ++i) out[i] = (*it)[i].get<std::string>();
}

// Optional: a file without it has no boards, and says nothing about it.
void readBoardsUrl(const nlohmann::json& doc, std::string& out, const std::string& source) {
    auto it = doc.find("boardsUrl");
    if (it == doc.end()) return;
    if (!it->is_string()) {
        engine::log("config: %s: \"boardsUrl\" is not a string: no boards", source.c_str());
        return;
    }
    std::string url = it->get<std::string>();
    // An empty address means the same as none, and is not logged.
    if (url.empty()) return;
    const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    if (!web || url.find_first_of(" \t\r\n?#") != std::string::npos) {
        engine::log(
            "config: %s: \"boardsUrl\" \"%s\" is not an http:// or https:// address: no "
            "boards",
            source.c_str(), url.c_str());
        return;
    }
    while (!url.empty() && url.back() == '/') url.pop_back();
    // Trailing slashes are gone by now, so an address ending in "/api//" is kept ending in "/api".
    out = url;
}

}  // namespace

// boardsUrl is left empty, so boards exist only when a file names them. The leaderboard names go
// by position: classic at the four speeds, then endless.
GameConfig GameConfig::builtIn() {
    GameConfig c;
    c.probeUrl = BUILT_PROBE_URL;
    c.shareLinkIos = "https://tessellon.example/ios";
    c.shareLinkAndroid = "https://tessellon.example/android";
    c.rateLinkIos = "https://tessellon.example/ios/rate";
    c.rateLinkAndroid = "https://tessellon.example/android";
    c.leaderboardPrefixIos = "grp.example.tessellon";
    c.leaderboardsAndroid = {"tessellon_classic_slow", "tessellon_classic_medium",
                             "tessellon_classic_high", "tessellon_classic_super",
                             "tessellon_endless_slow", "tessellon_endless_medium",
                             "tessellon_endless_high", "tessellon_endless_super"};
    return c;
}

// Always returns a usable configuration: text that cannot be parsed gives the built-in values
// whole, while a bad field costs only that field.
GameConfig GameConfig::parse(const std::string& text, const std::string& source) {
    GameConfig c = builtIn();
    nlohmann::json doc;
    std::string detail;
    switch (engine::datalimits::parseJson(text, doc, detail)) {
        case engine::datalimits::ParseResult::Ok:
            break;
        case engine::datalimits::ParseResult::Malformed:
            engine::log("config: %s is not valid JSON: using the built-in values", source.c_str());
            return c;
        case engine::datalimits::ParseResult::TooDeep:
            engine::log("config: %s is %s: using the built-in values", source.c_str(),
                        detail.c_str());
            return c;
    }
    // A bare list or number is valid JSON too, but the fields below are looked up by name and need
    // an object.
    if (!doc.is_object()) {
        engine::log("config: %s is not a JSON object: using the built-in values", source.c_str());
        return c;
    }
    // A build without the probe has no address to read: a file cannot turn it back on.
    if (PROBE_BUILT_IN) readString(doc, "probeUrl", c.probeUrl, source);
    // Kept as written (the probe then fails and says why), but a typo is pointed out now.
    if (PROBE_BUILT_IN && c.probeUrl.rfind("http://", 0) != 0 &&
        c.probeUrl.rfind("https://", 0) != 0)
        engine::log(
            "config: %s: \"probeUrl\" \"%s\" is not an http:// or https:// address: the game will "
            "play offline",
            source.c_str(), c.probeUrl.c_str());
    readString(doc, "shareLinkIos", c.shareLinkIos, source);
    readString(doc, "shareLinkAndroid", c.shareLinkAndroid, source);
    readString(doc, "rateLinkIos", c.rateLinkIos, source);
    readString(doc, "rateLinkAndroid", c.rateLinkAndroid, source);
    readString(doc, "leaderboardPrefixIos", c.leaderboardPrefixIos, source);
    readBoards(doc, c.leaderboardsAndroid, source);
    readBoardsUrl(doc, c.boardsUrl, source);
    return c;
}

GameConfig GameConfig::loadFile(const std::string& path) {
    std::string text, why;
    if (!engine::datalimits::readBoundedFile(path, engine::datalimits::MAX_FILE_BYTES, text, why)) {
        // Compared by wording, which must match what readBoundedFile puts in `why`; a mismatch
        // alters only the log line, as both branches lead to the built-in values.
        if (why == "cannot be read")
            engine::log("config: cannot read %s: using the built-in values", path.c_str());
        else
            engine::log("config: %s %s: using the built-in values", path.c_str(), why.c_str());
        return builtIn();
    }
    return parse(text, path);
}

// A failed load is kept as well: the built-in values then stay, and the file is not tried again on
// each call.
const GameConfig& GameConfig::get() {
    std::optional<GameConfig>& config = loaded();
    if (!config) {
        // The file given in the options wins. Otherwise a data root of "data" gives
        // "data/config.json", and an empty root gives the bare name, relative to the working
        // directory.
        std::string path = GameOptions::instance().configFile;
        if (path.empty()) {
            const std::string& root = engine::FileUtils::instance().getDataRoot();
            path = root.empty() ? CONFIG_FILE_NAME : root + "/" + CONFIG_FILE_NAME;
        }
        config = loadFile(path);
    }
    return *config;
}

// This destroys the value that get() handed out by reference, so references obtained earlier must
// not be used afterwards.
void GameConfig::reload() { loaded().reset(); }
