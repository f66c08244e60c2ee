// Every file of the built data tree damaged in turn (missing, empty, cut in half, and for
// the JSON files one field of the wrong type), then the whole game run headless through
// the logo, the main menu, the level map, the item choice and a level. The game must
// neither crash nor stop, and a damaged file the run reads is named in the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "game/GameOptions.h"
#include "support/Harness.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

enum class Damage { Missing, Empty, Truncated, WrongType };

const char* damageName(Damage d) {
    switch (d) {
        case Damage::Missing:
            return "missing";
        case Damage::Empty:
            return "empty";
        case Damage::Truncated:
            return "truncated";
        case Damage::WrongType:
            return "wrongtype";
    }
    return "?";
}

struct Case {
    std::string file;  // relative to the data root
    Damage damage;
};

bool isJson(const std::string& file) {
    const std::string ext = fs::path(file).extension().string();
    return ext == ".csb" || ext == ".plist" || ext == ".json";
}

std::vector<Case> allCases() {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(TESSELLON_TEST_DATA_DIR))
        if (e.is_regular_file())
            files.push_back(fs::relative(e.path(), TESSELLON_TEST_DATA_DIR).string());
    std::sort(files.begin(), files.end());
    std::vector<Case> cases;
    for (const std::string& f : files) {
        for (Damage d : {Damage::Missing, Damage::Empty, Damage::Truncated, Damage::WrongType}) {
            if (d == Damage::WrongType && !isJson(f)) continue;
            cases.push_back({f, d});
        }
    }
    return cases;
}

// The first number of the document becomes a string; a document without numbers gets its
// first string turned into a number.
bool flipFirst(nlohmann::json& j, bool numbers) {
    if (numbers && j.is_number()) {
        j = "wrong";
        return true;
    }
    if (!numbers && j.is_string()) {
        j = 12345;
        return true;
    }
    if (j.is_structured())
        for (auto& child : j)
            if (flipFirst(child, numbers)) return true;
    return false;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A copy of the data tree made of links to the built files, with the one file damaged.
class DamagedTree {
public:
    explicit DamagedTree(const Case& c) {
        const fs::path src(TESSELLON_TEST_DATA_DIR);
        test::linkBuiltDataTree(root_);
        const fs::path target = root_ / c.file;
        const std::string good = readAll(src / c.file);
        fs::remove(target);
        std::ofstream out;
        switch (c.damage) {
            case Damage::Missing:
                break;
            case Damage::Empty:
                out.open(target, std::ios::binary);
                break;
            case Damage::Truncated:
                out.open(target, std::ios::binary);
                out << good.substr(0, good.size() / 2);
                break;
            case Damage::WrongType: {
                nlohmann::json j = nlohmann::json::parse(good);
                if (!flipFirst(j, true)) flipFirst(j, false);
                out.open(target, std::ios::binary);
                out << j.dump();
                break;
            }
        }
    }
    std::string root() const { return root_.string(); }

private:
    test::TempDir temp_{"baddata"};
    fs::path root_ = temp_.path();
};

class BadData : public ::testing::TestWithParam<Case> {};

// The level a level file belongs to: "Level_<index>.csb" is level index + 1.
int levelOf(const std::string& file) {
    std::smatch m;
    const std::string name = fs::path(file).filename().string();
    if (std::regex_match(name, m, std::regex(R"(Level_(\d+)\.csb)"))) return std::stoi(m[1]) + 1;
    return 0;
}

TEST_P(BadData, TheGameRunsOnAndNamesTheFile) {
    const Case& c = GetParam();
    DamagedTree tree(c);
    // A level file is reached by starting its level; everything else through the menus.
    GameOptions::instance().startLevel = levelOf(c.file);
    test::HarnessOptions o;
    o.dataDir = tree.root();
    test::Harness h(o);
    h.step(100);
    if (h.tapNode("btn_classic")) h.step(45);
    if (h.tapNode("btn_level_0")) h.step(45);
    if (h.tapNode("btn_play")) h.step(45);
    h.step(300);
    EXPECT_NE(h.scene(), nullptr);
    EXPECT_FALSE(h.app().isEnding());

    // Which lines name the file (by its base name, as every reader writes it).
    const std::string base = fs::path(c.file).filename().string();
    int naming = 0;
    for (const std::string& line : h.logLines()) naming += line.find(base) != std::string::npos;
    RecordProperty("log_lines_naming_it", naming);
    // The files this walk cannot do without are always named; a picture or sound it does
    // not reach, or one whose absence the game passes over by design, may not be.
    static const std::set<std::string> walkReads = {
        "config.json",   "Comfortaa-Bold.ttf", "image.plist",        "image.png",
        "MainScene.csb", "MapLevel_0.csb",     "ChoiceItemScene.csb"};
    if (walkReads.count(base)) {
        EXPECT_GE(naming, 1) << base << " " << damageName(c.damage);
    }
    std::printf("bad-data %s %s: %d log lines name it\n", c.file.c_str(), damageName(c.damage),
                naming);
}

INSTANTIATE_TEST_SUITE_P(EveryFile, BadData, ::testing::ValuesIn(allCases()),
                         [](const auto& param) {
                             std::string n =
                                 param.param.file + "_" + damageName(param.param.damage);
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

}  // namespace
