// The options of a headless benchmark run: offscreen pictures, no sound, seed 1, the built
// data tree, and a fresh save folder of its own under the temporary folder.
#pragma once

#include <filesystem>
#include <string>

#include "engine/platform/App.h"

namespace bench_headless {

inline engine::AppOptions options(const std::string& saveName) {
    const std::filesystem::path save = std::filesystem::temp_directory_path() / saveName;
    std::filesystem::remove_all(save);
    std::filesystem::create_directories(save);
    engine::AppOptions o;
    o.render = engine::RenderMode::Offscreen;
    o.audio = false;
    o.seed = 1;
    o.seedGiven = true;
    o.dataDir = TESSELLON_TEST_DATA_DIR;
    o.saveDir = save.string();
    return o;
}

}  // namespace bench_headless
