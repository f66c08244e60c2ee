// Pictures decoded on another thread (ahead of their use, or in the background in a window)
// come out as the plain decoding gives them, and a picture that cannot be decoded is said
// once in the log whichever way it was decoded; pictures a window's screen change drops go
// a frame at a time.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "RenderFixture.h"
#include "engine/render/Sprite.h"

namespace {

using engine::Color4B;
using engine::Texture;
using engine::TextureCache;

enum class Way { Plain, Ahead, Background };

struct Case {
    const char* name;
    Way way;
};

class DecodeAhead : public rendertest::RenderFixture, public ::testing::WithParamInterface<Case> {
protected:
    void TearDown() override {
        TextureCache::instance().setDecodeLargeInBackground(false);
        RenderFixture::TearDown();
    }
    Texture* load(const std::string& name) {
        TextureCache& cache = TextureCache::instance();
        cache.setDecodeLargeInBackground(GetParam().way == Way::Background);
        if (GetParam().way == Way::Ahead) cache.decodeAhead(name);
        return cache.addImage(name);
    }
};

// The first bytes of every pixel row of a surface, compared whole.
std::string pixelsOf(SDL_Surface* s) {
    std::string out;
    if (!s) return out;
    for (int y = 0; y < s->h; ++y)
        out.append(static_cast<const char*>(s->pixels) + y * s->pitch, size_t(s->w) * 4);
    return out;
}

TEST_P(DecodeAhead, GivesThePicturePlainDecodingGives) {
    // Large enough to be decoded in the background in a window.
    writeStripes("ipad/images/big.png", 100, 300,
                 {Color4B{250, 10, 10, 255}, Color4B{10, 250, 10, 128}, Color4B{0, 0, 0, 0}});
    Texture* t = load("big.png");
    ASSERT_NE(t, nullptr) << allLog();
    EXPECT_EQ(t->width(), 300);
    EXPECT_EQ(t->height(), 300);
    const std::string got = pixelsOf(t->pixels());

    TextureCache::instance().clear();
    TextureCache::instance().setDecodeLargeInBackground(false);
    Texture* plain = TextureCache::instance().addImage("big.png");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(got, pixelsOf(plain->pixels()));
    // Asked for again, it is the cached one.
    EXPECT_EQ(TextureCache::instance().addImage("big.png"), plain);
}

TEST_P(DecodeAhead, ABrokenPictureIsSaidOnceAndDrawsNothing) {
    // A sound header and a body cut short: the size is known, the pixels are not.
    writeStripes("ipad/images/cut.png", 150, 300, {Color4B{1, 2, 3, 255}, Color4B{4, 5, 6, 255}});
    const std::filesystem::path file = root_ / "ipad/images/cut.png";
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(bytes.size(), 80u);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes.substr(0, 80);

    Texture* t = load("cut.png");
    if (GetParam().way == Way::Background) {
        // The texture came before its pixels: it keeps its size and has nothing to draw.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width(), 300);
        EXPECT_EQ(t->pixels(), nullptr);
    } else {
        EXPECT_EQ(t, nullptr);
        EXPECT_EQ(TextureCache::instance().addImage("cut.png"), nullptr);
    }
    EXPECT_EQ(logLinesWith("cannot be decoded").size(), 1u) << allLog();
}

TEST_P(DecodeAhead, SmallPicturesAndMissingOnesAreAsBefore) {
    writePng("ipad/images/small.png", 8, 8, Color4B{9, 9, 9, 255});
    Texture* t = load("small.png");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isDecoded());  // too small to wait for
    EXPECT_EQ(t->pixels()->w, 8);
    EXPECT_EQ(load("missing.png"), nullptr);
    EXPECT_EQ(logLinesWith("not found").size(), 1u) << allLog();
}

INSTANTIATE_TEST_SUITE_P(Ways, DecodeAhead,
                         ::testing::Values(Case{"Plain", Way::Plain}, Case{"Ahead", Way::Ahead},
                                           Case{"Background", Way::Background}),
                         [](const auto& param) { return std::string(param.param.name); });

// In a window, the pictures a screen change drops are let go of after the frames' presents:
// none in the frame that dropped them unless it has time, then one a frame at least, and
// all at once when there is time; a picture something still holds is not dropped at all.
class LetGo : public rendertest::RenderFixture {
protected:
    void TearDown() override {
        TextureCache::instance().setReleaseAcrossFrames(false);
        RenderFixture::TearDown();
    }
};

TEST_F(LetGo, DroppedPicturesGoAFrameAtATime) {
    TextureCache& cache = TextureCache::instance();
    const auto never = [] { return false; };
    const auto always = [] { return true; };
    for (const char* name : {"a.png", "b.png", "c.png", "kept.png"})
        writePng(name, 8, 8, {10, 20, 30, 255});

    cache.setReleaseAcrossFrames(false);
    ASSERT_NE(cache.addImage("a.png"), nullptr);
    cache.removeUnusedTextures();
    EXPECT_FALSE(cache.releaseLetGo(always)) << "let go of at once";

    cache.setReleaseAcrossFrames(true);
    for (const char* name : {"a.png", "b.png", "c.png"}) ASSERT_NE(cache.addImage(name), nullptr);
    const engine::RefPtr<Texture> kept(cache.addImage("kept.png"));
    cache.removeUnusedTextures();
    EXPECT_TRUE(cache.releaseLetGo(never));  // the dropping frame: none without time
    EXPECT_TRUE(cache.releaseLetGo(never));  // one
    EXPECT_TRUE(cache.releaseLetGo(never));  // another
    EXPECT_TRUE(cache.releaseLetGo(never));  // the third
    EXPECT_FALSE(cache.releaseLetGo(never));
    EXPECT_EQ(cache.addImage("kept.png"), kept.get()) << "still held: still cached";

    for (const char* name : {"a.png", "b.png"}) ASSERT_NE(cache.addImage(name), nullptr);
    cache.removeUnusedTextures();
    EXPECT_TRUE(cache.releaseLetGo(always));  // both, with the time for them
    EXPECT_FALSE(cache.releaseLetGo(always));

    // Asked for again while waiting: the same picture comes back, no longer waiting.
    engine::RefPtr<Texture> a(cache.addImage("a.png"));
    const Texture* first = a.get();
    ASSERT_NE(cache.addImage("b.png"), nullptr);
    a = engine::RefPtr<Texture>();
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.addImage("a.png"), first);
    EXPECT_TRUE(cache.releaseLetGo(never));  // the dropping frame
    EXPECT_TRUE(cache.releaseLetGo(never));  // b
    EXPECT_FALSE(cache.releaseLetGo(never)) << "a was taken back";
}

}  // namespace
