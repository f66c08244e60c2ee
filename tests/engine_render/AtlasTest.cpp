// Pictures, the atlas and sprites made from them.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/Sprite.h"

using namespace engine;

namespace rendertest {
namespace {

class AtlasTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // The 100x50 size is what the tests below measure against: frame rectangles must fit in
        // it, and the "lies outside" message quotes it.
        writePng("ipad/images/sheet.png", 100, 50, {255, 255, 255, 255});
    }
};

TEST_F(AtlasTest, FramesBecomeSprites) {
    // The content is JSON despite the .plist ending. The texture is named relative to the images
    // folder, while each frame's key is a full path that lookups must repeat exactly.
    writeFile("ipad/images/image.plist", R"({"texture": "sheet.png", "frames": {
        "ipad/images/paddle_01.png": {"x": 0, "y": 0, "w": 60, "h": 20},
        "ipad/images/ball_01.png": {"x": 60, "y": 10, "w": 40, "h": 40}}})");
    ASSERT_TRUE(SpriteFrameCache::instance().addSpriteFramesWithFile("image.plist")) << allLog();

    Sprite* ball = Sprite::createWithSpriteFrameName("ipad/images/ball_01.png");
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->getContentSize(), Size(40, 40));
    EXPECT_EQ(ball->getTextureRect(), Rect(60, 10, 40, 40));
    EXPECT_EQ(ball->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // An unknown frame name gives nullptr rather than an empty sprite, so callers have to check
    // the result.
    EXPECT_EQ(Sprite::createWithSpriteFrameName("ipad/images/none.png"), nullptr);

    // Another frame, then a copy of another sprite's texture and rectangle.
    EXPECT_TRUE(ball->setSpriteFrame("ipad/images/paddle_01.png"));
    EXPECT_EQ(ball->getContentSize(), Size(60, 20));
    // A failed change returns false and leaves the sprite as it was: the rectangle checked next is
    // still the paddle's, not the ball's or an empty one.
    EXPECT_FALSE(ball->setSpriteFrame("ipad/images/none.png"));
    EXPECT_EQ(ball->getTextureRect(), Rect(0, 0, 60, 20));
    Sprite* copy = Sprite::create("sheet.png");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getContentSize(), Size(100, 50));
    copy->setTexture(ball->getTexture());
    // Setting the rectangle also resizes the content, here from the whole sheet's 100x50 to 60x20.
    // It comes after setTexture so that the rectangle set last is the one that counts.
    copy->setTextureRect(ball->getTextureRect());
    EXPECT_EQ(copy->getContentSize(), Size(60, 20));
    EXPECT_EQ(copy->getTexture(), ball->getTexture());
}

TEST_F(AtlasTest, BadAtlasAddsNothingAndSaysWhy) {
    struct Case {
        const char* what;
        const char* text;  // nullptr: no file at all
        const char* says;
    };
    // In the last two cases a valid frame "a" stands before the bad one, so finding "a" afterwards
    // would mean the atlas had been added in part. The outside frame starts at x = 90 and is 20
    // wide, ending at 110, past the sheet's 100.
    const Case cases[] = {
        {"missing", nullptr, "not found"},
        {"malformed JSON", R"({"texture": "sheet.png", "frames": {)", "malformed JSON"},
        {"no texture", R"({"frames": {}})", "\"texture\""},
        {"texture not a picture", R"({"texture": "bad.plist", "frames": {}})", "cannot be loaded"},
        {"texture going up", R"({"texture": "../sheet.png", "frames": {}})", "refused"},
        {"frames not an object", R"({"texture": "sheet.png", "frames": []})", "\"frames\""},
        {"frame without h",
         R"({"texture": "sheet.png", "frames": {"a": {"x": 0, "y": 0, "w": 1, "h": 1},
             "b": {"x": 0, "y": 0, "w": 5}}})",
         "frame \"b\": \"h\""},
        {"frame outside",
         R"({"texture": "sheet.png", "frames": {"a": {"x": 0, "y": 0, "w": 1, "h": 1},
             "c": {"x": 90, "y": 0, "w": 20, "h": 5}}})",
         "frame \"c\" lies outside the 100x50 texture"},
    };
    // This file has to exist, so that its case fails on loading the picture and not on finding it.
    writeFile("ipad/images/bad.plist", "this is not a picture");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logsink::clearCaptured();
        // Log, cache and file are all reset for each case; otherwise a line, a frame or an atlas
        // from the previous one could decide the result.
        SpriteFrameCache::instance().clear();
        std::filesystem::remove(root_ / "ipad/images/atlas.plist");
        if (c.text) writeFile("ipad/images/atlas.plist", c.text);
        EXPECT_FALSE(SpriteFrameCache::instance().addSpriteFramesWithFile("atlas.plist"));
        EXPECT_EQ(SpriteFrameCache::instance().getSpriteFrameByName("a"), nullptr);
        const auto lines = logLinesWith("atlas atlas.plist");
        // ASSERT rather than EXPECT, because lines[0] is read next and must exist. Exactly one
        // line is wanted: a reason, but no repeats.
        ASSERT_EQ(lines.size(), 1u) << allLog();
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    }
}

// The size is taken from the picture's header: one wider than the game can hold is refused
// without its pixels being decoded, and so is a header that claims an absurd size.
TEST_F(AtlasTest, APictureLargerThanTheGameCanHoldIsRefusedBeforeDecoding) {
    // Only the width breaks the limit: 9000 x 1 is few pixels in total, so the limit applies to
    // each side and not to the area.
    writePng("ipad/images/wide.png", 9000, 1, {255, 0, 0, 255});
    // Each piece is given its length because the bytes contain zeros, at which a string built from
    // a plain literal would end. A length must be changed together with its bytes.
    std::string header = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8) +
                         std::string("\x7f\xff\xff\xff\x7f\xff\xff\xff\x08\x06\0\0\0", 13);
    writeFile("ipad/images/claims.png", header + std::string(64, '\0'));
    // WebP (the browser's pictures): lossless 16384x1, extended 9000x9000.
    const std::string riff = std::string("RIFF\x40\0\0\0WEBP", 12);
    writeFile("ipad/images/lossless.png",
              riff + std::string("VP8L\x20\0\0\0\x2f\xff\x3f\0\0", 13) + std::string(32, '\0'));
    writeFile("ipad/images/extended.png", riff + std::string("VP8X\x0a\0\0\0\x10\0\0\0", 12) +
                                              std::string("\x27\x23\0\x27\x23\0", 6) +
                                              std::string(32, '\0'));
    // The last two hold WebP data under .png names, so they reach the size message only if the
    // format is told from the content.
    for (const char* name : {"wide.png", "claims.png", "lossless.png", "extended.png"}) {
        SCOPED_TRACE(name);
        logsink::clearCaptured();
        EXPECT_EQ(Sprite::create(name), nullptr);
        const auto lines = logLinesWith(name);
        ASSERT_EQ(lines.size(), 1u) << allLog();
        EXPECT_NE(lines[0].find("beyond the 8192x8192"), std::string::npos) << lines[0];
    }
}

// The browser's data has lossless WebP pictures under the PNG names: read as the PNG was.
TEST_F(AtlasTest, AWebPPictureUnderAPngNameIsRead) {
    // A 2x1 lossless WebP picture (cwebp -lossless -exact): red, then blue.
    const unsigned char twoPixels[] = {0x52, 0x49, 0x46, 0x46, 0x1e, 0x00, 0x00, 0x00, 0x57, 0x45,
                                       0x42, 0x50, 0x56, 0x50, 0x38, 0x4c, 0x11, 0x00, 0x00, 0x00,
                                       0x2f, 0x01, 0x00, 0x00, 0x00, 0x0f, 0x10, 0xf3, 0xbf, 0xff,
                                       0xf3, 0x1f, 0x0e, 0x32, 0xa2, 0xff, 0x01, 0x00};
    // The array holds zero bytes, so its size is passed along. sizeof gives all 38 bytes because
    // twoPixels is an array here, not a pointer.
    writeFile("ipad/images/two.png",
              std::string(reinterpret_cast<const char*>(twoPixels), sizeof twoPixels));
    Sprite* two = Sprite::create("two.png");
    ASSERT_NE(two, nullptr) << allLog();
    EXPECT_EQ(two->getContentSize().width, 2.0f);
    EXPECT_EQ(two->getContentSize().height, 1.0f);
}

TEST_F(AtlasTest, MissingOrBrokenPictureIsNullAndSaidOnce) {
    writeFile("ipad/images/broken.png", "not a png");
    // Three ways to fail: no such file, a file that is no picture, and a path that climbs out of
    // the images folder. The last is refused although sheet.png itself exists.
    for (const char* name : {"absent.png", "broken.png", "../sheet.png"}) {
        SCOPED_TRACE(name);
        // Cleared once per name and not between the two calls, so the count of 1 below covers
        // both: the first failure is logged, the second returns nullptr silently.
        logsink::clearCaptured();
        EXPECT_EQ(Sprite::create(name), nullptr);
        EXPECT_EQ(Sprite::create(name), nullptr);  // asked again: no second line
        EXPECT_EQ(logLinesWith(name).size(), 1u) << allLog();
    }
}

}  // namespace
}  // namespace rendertest
