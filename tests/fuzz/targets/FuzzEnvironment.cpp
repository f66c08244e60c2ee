// Shared set-up of the fuzz targets: the built data tree seen through the game's search
// folders, plus a scratch folder where inputs that are read by file name are written.
#include "FuzzEnvironment.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzTargets.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/render/FontCache.h"
#include "engine/render/Sprite.h"

namespace fuzz {

namespace fs = std::filesystem;

namespace {

std::string& scratchDir() {
    static std::string dir;
    return dir;
}

void atExit() {
    // The caches live for the process; closing them here keeps the leak check's report
    // at exit to what an input really lost.
    engine::FontCache::instance().clear();
    engine::SpriteFrameCache::instance().clear();
    engine::TextureCache::instance().clear();
    std::error_code ec;
    if (!scratchDir().empty()) fs::remove_all(scratchDir(), ec);
}

}  // namespace

void setUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::logsink::setQuiet(true);
    engine::logsink::setCapture(true);

    std::string tmpl = (fs::temp_directory_path() / "tessellon-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    scratchDir() = tmpl;
    // The caches are made before the exit handler is registered, so they outlive it.
    engine::FontCache::instance();
    engine::SpriteFrameCache::instance();
    engine::TextureCache::instance();
    std::atexit(atExit);

    // The scratch folder is the data root; the built tree's folders are linked into it so
    // the game's search folders find the real pictures and fonts.
    const fs::path data(TESSELLON_TEST_DATA_DIR);
    for (const char* top : {"ipad", "fonts", "sounds"})
        fs::create_directory_symlink(data / top, fs::path(tmpl) / top);
    fs::create_directory(fs::path(tmpl) / "fuzz");
    engine::FileUtils& files = engine::FileUtils::instance();
    files.setDataRoot(tmpl);
    files.setSearchPaths(
        {"fuzz", "ipad/images", "ipad/layers", "ipad/partical", "fonts", "sounds"});
}

std::string writeInput(const std::string& name, const uint8_t* data, size_t size) {
    const fs::path path = fs::path(scratchDir()) / "fuzz" / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path.string();
}

void loadGameAtlas() {
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::instance();
    if (!frames.getSpriteFrameByName(GAME_ATLAS_PROBE_FRAME) &&
        !frames.addSpriteFramesWithFile("image.plist"))
        std::fprintf(stderr, "fuzz: the game atlas image.plist cannot be loaded\n");
}

void endInput() {
    engine::drainAutoreleasePool();
    engine::logsink::clearCaptured();
}

}  // namespace fuzz
