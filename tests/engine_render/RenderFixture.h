// A throw-away data root for render tests: pictures, atlases, layouts and fonts written
// into a temporary folder, the engine's caches emptied around each test.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Types.h"
#include "support/TempDir.h"

namespace rendertest {

class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `text` at `rel` below the data root.
    void writeFile(const std::string& rel, const std::string& text) const;
    // A picture filled with one colour.
    void writePng(const std::string& rel, int w, int h, engine::Color4B fill) const;
    // A picture of vertical stripes, `stripe` pixels wide, of the given colours in turn.
    void writeStripes(const std::string& rel, int stripe, int h,
                      const std::vector<engine::Color4B>& colours) const;
    // Copies the game's font into fonts/ ; false when the build has none.
    bool copyGameFont(const std::string& asName = "Comfortaa-Bold.ttf") const;

    // Log lines captured since SetUp that contain `part`.
    std::vector<std::string> logLinesWith(const std::string& part) const;
    // All captured lines, for failure messages.
    std::string allLog() const;

    test::TempDir temp_{"render"};
    std::filesystem::path root_ = temp_.path();
};

// No fade over the frame (a default Color4B is opaque white).
inline constexpr engine::Color4B kNoOverlay{0, 0, 0, 0};

// The pixel at (x, y) of a surface, as RGBA.
engine::Color4B pixelAt(SDL_Surface* s, int x, int y);

}  // namespace rendertest
