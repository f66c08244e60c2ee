// Helpers of the fuzz targets (see FuzzTargets.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Ref.h"

namespace fuzz {

// A frame every built atlas has: tells whether the game's atlas is loaded.
inline constexpr const char* GAME_ATLAS_PROBE_FRAME = "ipad/images/paddle_01.png";

// Writes an input to the scratch folder (found first by the search folders) under `name`.
std::string writeInput(const std::string& name, const uint8_t* data, size_t size);
// Loads the built atlas when it is not loaded (sprites in layouts look up its frames).
void loadGameAtlas();
// The end of one input: what the frame would free is freed, the captured log dropped.
void endInput();

}  // namespace fuzz
