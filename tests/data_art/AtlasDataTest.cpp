// The atlas and picture files: every frame the game code names, every brick picture and
// every picture a layout names exists; the atlas stays within its size limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "ArtData.h"
#include "game/FrameNames.h"
#include "pieces/Brick.h"

using namespace artdata;

namespace {

nlohmann::json frames() { return readJson(dataPath("ipad/images/image.plist"))["frames"]; }

bool pictureFileExists(const std::string& name) {
    // bare names are found in the first search folder, names with a folder under the root
    for (const std::string& p : {dataPath("ipad/images/" + name), dataPath(name)}) {
        std::ifstream in(p);
        if (in.good()) return true;
    }
    return false;
}

TEST(AtlasData, HoldsEveryFrameTheCodeNames) {
    auto f = frames();
    ASSERT_TRUE(f.is_object());
    for (const char* name : FrameNames::kAtlasFrames) EXPECT_TRUE(f.contains(name)) << name;
    for (const auto& name : pieces::allBrickFrames()) EXPECT_TRUE(f.contains(name)) << name;
    for (const char* name : FrameNames::kPictureFiles) EXPECT_TRUE(pictureFileExists(name)) << name;
}

TEST(AtlasData, FramesHaveTheSizesThePiecesAreBuiltFor) {
    auto f = frames();
    struct Expect {
        std::string name;
        int w, h;
    };
    std::vector<Expect> sizes = {
        {FrameNames::kPaddleNormal, 192, 32},   {FrameNames::kPaddleMagnet, 192, 32},
        {FrameNames::kPaddleBullet, 192, 32},   {FrameNames::kBallNormal, 28, 28},
        {FrameNames::kBallFast, 28, 28},        {FrameNames::kBallSlow, 28, 28},
        {FrameNames::kBallStrong, 28, 28},      {FrameNames::kBulletActive, 12, 28},
        {FrameNames::kItemBoomPlaying, 56, 56},
    };
    for (const char* shape : pieces::kBrickShapes) {
        std::string s = shape;
        int w = s == "rectangle" ? 88 : 44, h = s == "stand" ? 88 : 44;
        sizes.push_back({pieces::brickFrame({s, "", 0}), w, h});
        sizes.push_back({pieces::brickFrame({s, "pink", 2}), w, h});
    }
    for (const auto& e : sizes) {
        ASSERT_TRUE(f.contains(e.name)) << e.name;
        EXPECT_EQ(f[e.name]["w"], e.w) << e.name;
        EXPECT_EQ(f[e.name]["h"], e.h) << e.name;
    }
}

TEST(AtlasData, AtlasIsAtMost2048Square) {
    std::ifstream png(dataPath("ipad/images/image.png"), std::ios::binary);
    ASSERT_TRUE(png.good());
    unsigned char header[24] = {};
    png.read(reinterpret_cast<char*>(header), sizeof header);
    auto be32 = [&](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    int w = be32(16), h = be32(20);
    EXPECT_GT(w, 0);
    EXPECT_LE(w, 2048);
    EXPECT_LE(h, 2048);
    // every frame lies inside the texture
    auto f = frames();
    for (auto& [name, r] : f.items()) {
        EXPECT_GE(r["x"].get<int>(), 0) << name;
        EXPECT_LE(r["x"].get<int>() + r["w"].get<int>(), w) << name;
        EXPECT_LE(r["y"].get<int>() + r["h"].get<int>(), h) << name;
    }
}

TEST(AtlasData, EveryPictureALayoutNamesExists) {
    auto f = frames();
    for (const char* file : kLayouts) {
        auto doc = layout(file);
        std::vector<const nlohmann::json*> nodes;
        collect(doc["root"], nodes);
        for (auto* n : nodes) {
            // a picture is a frame name, {"frame": name} or {"file": name}
            for (const char* key :
                 {"frame", "file", "normal", "pressed", "disabled", "background"}) {
                if (!n->contains(key)) continue;
                const auto& ref = (*n)[key];
                bool isFile =
                    std::string(key) == "file" || (ref.is_object() && ref.contains("file"));
                std::string name = ref.is_string() ? ref.get<std::string>()
                                                   : ref.value(isFile ? "file" : "frame", "");
                if (isFile) {
                    EXPECT_TRUE(pictureFileExists(name)) << file << ": " << ref;
                } else {
                    EXPECT_TRUE(f.contains(name)) << file << ": " << ref;
                }
            }
        }
    }
}

// A picture name spelt wrong anywhere in the game code is a missing paddle or button at
// run time: every literal "….png" in src/ must name a frame or a picture file.
TEST(AtlasData, EveryPictureNameInTheCodeExists) {
    auto f = frames();
    const std::regex literal(R"re("([A-Za-z0-9_/]+\.png)")re");
    int seen = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             std::string(TESSELLON_SOURCE_DIR) + "/src")) {
        auto ext = entry.path().extension();
        if (ext != ".h" && ext != ".cpp") continue;
        std::ifstream in(entry.path());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) {
            std::string name = (*it)[1];
            if (name == "image.png") continue;  // the atlas texture itself
            ++seen;
            EXPECT_TRUE(f.contains(name) || pictureFileExists(name))
                << entry.path().filename().string() << ": " << name;
        }
    }
    EXPECT_GT(seen, 0);
}

}  // namespace
