/*
 * Gives each test its own data folder and points the engine's file lookup at it, so that a sprite
 * or font is found by file name alone. SetUp makes the folders and sets the search paths, and the
 * write helpers then fill the same root. The caches and the captured log are shared by the whole
 * process: they are emptied before each test, the caches after it too, so nothing from one test
 * answers for another.
 */
#include "RenderFixture.h"

#include <unistd.h>

#include <cstring>
#include <fstream>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/render/FontCache.h"
#include "engine/render/Sprite.h"

namespace fs = std::filesystem;

namespace rendertest {

void RenderFixture::SetUp() {
    for (const char* d : {"ipad/images", "ipad/layers", "ipad/partical", "fonts", "sounds"})
        fs::create_directories(root_ / d);
    engine::FileUtils::instance().setDataRoot(root_.string());
    engine::FileUtils::instance().setSearchPaths(
        {"ipad/images", "ipad/layers", "ipad/partical", "fonts", "sounds"});
    engine::TextureCache::instance().clear();
    engine::SpriteFrameCache::instance().clear();
    engine::FontCache::instance().clear();
    engine::logsink::setQuiet(true);
    engine::logsink::setCapture(true);
    engine::logsink::clearCaptured();
}

void RenderFixture::TearDown() {
    // The pool goes first, so nodes a test left in it are let go before the caches they may draw
    // from are emptied.
    engine::drainAutoreleasePool();
    engine::SpriteFrameCache::instance().clear();
    engine::TextureCache::instance().clear();
    engine::FontCache::instance().clear();
}

void RenderFixture::writeFile(const std::string& rel, const std::string& text) const {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel, std::ios::binary) << text;
}

void RenderFixture::writePng(const std::string& rel, int w, int h, engine::Color4B fill) const {
    writeStripes(rel, w, h, {fill});
}

void RenderFixture::writeStripes(const std::string& rel, int stripe, int h,
                                 const std::vector<engine::Color4B>& colours) const {
    const int w = stripe * int(colours.size());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    for (size_t i = 0; i < colours.size(); ++i) {
        const auto& c = colours[i];
        // Filling replaces the pixels without blending, so a see-through colour keeps its alpha in
        // the file. Two colours with a stripe of 50 give a picture 100 wide.
        SDL_Rect r{int(i) * stripe, 0, stripe, h};
        SDL_FillRect(s, &r, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    }
    fs::create_directories((root_ / rel).parent_path());
    ASSERT_EQ(IMG_SavePNG(s, (root_ / rel).string().c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
}

bool RenderFixture::copyGameFont(const std::string& asName) const {
    const fs::path font = fs::path(TESSELLON_TEST_DATA_DIR) / "fonts" / "Comfortaa-Bold.ttf";
    std::error_code ec;
    // With an error code the copy doesn't throw; a missing font just gives false.
    fs::copy_file(font, root_ / "fonts" / asName, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

std::vector<std::string> RenderFixture::logLinesWith(const std::string& part) const {
    std::vector<std::string> out;
    for (const auto& l : engine::logsink::captured())
        if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
}

std::string RenderFixture::allLog() const {
    std::string all;
    for (const auto& l : engine::logsink::captured()) all += "  " + l + "\n";
    return all;
}

engine::Color4B pixelAt(SDL_Surface* s, int x, int y) {
    engine::Color4B c{};
    // Rows are stepped by pitch, in bytes, since a row may be padded. The point must lie inside
    // the surface.
    const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    uint32_t px = 0;
    const int bpp = s->format->BytesPerPixel;
    std::memcpy(&px, row + x * bpp, size_t(bpp));
    SDL_GetRGBA(px, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

}  // namespace rendertest
