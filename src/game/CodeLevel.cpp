/*
 * Holds the level being played from a code and the player's own levels, best scores and cleared
 * codes. load() fills the last three from one JSON file and sets the path that write() needs, so
 * it has to run before anything can be stored. Each later change is made in memory first and then
 * the whole file is written again; a failed write does not undo the change in memory. The code
 * text ties the three together: scores and cleared marks belong to a code, not to an entry in the
 * list.
 */
#include "game/CodeLevel.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"
#include "game/ShareCode.h"

namespace {

constexpr const char* FILE_NAME = "levels.json";
constexpr const char* FORMAT = "tessellon-own-levels";
constexpr size_t MAX_FILE_BYTES = 4 * 1024 * 1024;
constexpr size_t MAX_NAME = 40;

std::string bestKey(const std::string& code, int speed) {
    return code + " " + std::to_string(speed);
}

std::string cleanName(const std::string& name) {
    std::string out;
    // The cast matters where char is signed: bytes of UTF-8 letters would be negative there and be
    // dropped as control characters. "A", a tab and "B" give "AB".
    for (char ch : name)
        if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F) out += ch;
    if (out.size() > MAX_NAME) out.resize(MAX_NAME);
    return out.empty() ? std::string("My level") : out;
}

}  // namespace

CodeLevel& CodeLevel::instance() {
    static CodeLevel level;
    return level;
}

void CodeLevel::set(const levelgrid::Grid& grid, bool testPlay) {
    grid_ = grid;
    // The code is made from the grid itself, so code() and grid() agree after each call. Nothing
    // here goes to the file.
    code_ = sharecode::encode(grid);
    testPlay_ = testPlay;
}

std::string CodeLevel::layoutText() const {
    std::vector<levelgrid::Brick> bricks;
    levelgrid::placeBricks(grid_, bricks);
    return levelgrid::layoutText(bricks, "LevelCode");
}

void CodeLevel::load(const std::string& saveDir) {
    file_ = saveDir.empty() ? std::string() : saveDir + "/" + FILE_NAME;
    // Emptied before any early return, so a second load never mixes two folders, and a missing
    // file leaves empty lists.
    levels_.clear();
    best_.clear();
    cleared_.clear();
    if (file_.empty()) return;
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;
    std::ostringstream text;
    text << in.rdbuf();
    const std::string body = text.str();
    // With exceptions off, text that is not JSON gives a discarded value, which fails the
    // is_object() test below. That test has to come before value(), which throws on anything but
    // an object.
    nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    const bool good =
        body.size() <= MAX_FILE_BYTES && j.is_object() && j.value("format", "") == FORMAT;
    if (!good) {
        // Closed first because some systems refuse to rename an open file.
        in.close();
        const std::string aside = file_ + ".broken";
        std::rename(file_.c_str(), aside.c_str());
        engine::log("%s: not a file of own levels; moved aside to %s", file_.c_str(),
                    aside.c_str());
        return;
    }
    // Entries that are not what they should be are left out one by one.
    if (j.contains("levels") && j["levels"].is_array()) {
        for (const auto& e : j["levels"]) {
            if (!e.is_object() || !e.contains("code") || !e["code"].is_string()) continue;
            const std::string code = e["code"].get<std::string>();
            // A code that no longer decodes is skipped, and so it also disappears from the file at
            // the next write.
            if (!sharecode::decode(code).ok()) continue;
            OwnLevel level;
            level.code = code;
            level.name =
                cleanName(e.contains("name") && e["name"].is_string() ? e["name"].get<std::string>()
                                                                      : std::string());
            levels_.push_back(level);
        }
    }
    if (j.contains("best") && j["best"].is_object()) {
        // Zero is left out because bestScore() uses it for "no score"; the upper bound keeps the
        // value within an int.
        for (const auto& [key, value] : j["best"].items())
            if (value.is_number_integer() && value.get<long long>() > 0 &&
                value.get<long long>() < 1000000000)
                best_[key] = value.get<int>();
    }
    if (j.contains("cleared") && j["cleared"].is_array()) {
        for (const auto& c : j["cleared"])
            if (c.is_string()) cleared_.push_back(c.get<std::string>());
    }
    // The mark is not stored with the level but worked out from cleared_, so this must come after
    // that list is read.
    for (OwnLevel& level : levels_) level.clearedByMaker = isCleared(level.code);
}

bool CodeLevel::write() const {
    if (file_.empty()) return false;
    nlohmann::json j;
    j["format"] = FORMAT;
    j["version"] = 1;
    j["levels"] = nlohmann::json::array();
    for (const OwnLevel& level : levels_)
        j["levels"].push_back({{"name", level.name}, {"code", level.code}});
    j["best"] = nlohmann::json::object();
    for (const auto& [key, score] : best_) j["best"][key] = score;
    j["cleared"] = cleared_;
    // A whole new file, then renamed over the old one: a crash leaves one or the other.
    const std::string tmp = file_ + ".tmp";
    {
        // The inner block closes the stream before the rename. Flushing before the test brings out
        // errors, such as a full disk, that buffering would hide.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << j.dump(1) << "\n";
        out.flush();
        if (!out) {
            engine::log("%s: cannot write the own levels", tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), file_.c_str()) != 0) {
        engine::log("%s: cannot replace the own levels", file_.c_str());
        return false;
    }
    return true;
}

// A known code keeps its place in the list and only changes its name. The index is returned
// whether or not the write succeeded.
int CodeLevel::save(const std::string& name, const std::string& code) {
    for (size_t i = 0; i < levels_.size(); ++i) {
        if (levels_[i].code == code) {
            levels_[i].name = cleanName(name);
            write();
            return static_cast<int>(i);
        }
    }
    // isCleared() is asked here because a code can be marked before its level is saved.
    levels_.push_back({cleanName(name), code, isCleared(code)});
    write();
    return static_cast<int>(levels_.size()) - 1;
}

bool CodeLevel::rename(int index, const std::string& name) {
    if (index < 0 || index >= static_cast<int>(levels_.size())) return false;
    levels_[index].name = cleanName(name);
    return write();
}

// Indexes after the removed one move down by one. Its best scores and cleared mark stay, so saving
// the same code again brings them back.
bool CodeLevel::remove(int index) {
    if (index < 0 || index >= static_cast<int>(levels_.size())) return false;
    levels_.erase(levels_.begin() + index);
    return write();
}

int CodeLevel::bestScore(const std::string& code, int speed) const {
    const auto it = best_.find(bestKey(code, speed));
    return it == best_.end() ? 0 : it->second;
}

void CodeLevel::recordScore(const std::string& code, int speed, int score) {
    // An equal score changes nothing and causes no write. As a missing score reads as 0, scores of
    // 0 or less are never kept.
    if (score <= bestScore(code, speed)) return;
    best_[bestKey(code, speed)] = score;
    write();
}

void CodeLevel::markCleared(const std::string& code) {
    // Each code is added once, but the levels are marked and the file written on every call.
    if (!isCleared(code)) cleared_.push_back(code);
    for (OwnLevel& level : levels_)
        if (level.code == code) level.clearedByMaker = true;
    write();
}

bool CodeLevel::isCleared(const std::string& code) const {
    return std::find(cleared_.begin(), cleared_.end(), code) != cleared_.end();
}
