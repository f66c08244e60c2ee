// CommonBase: the part of Common that every folder of the game reads: the authored design
// size and the platform family of the build. Common (in app, with the start-up set-up)
// derives from it, so `Common::isIos()` and `Common::DESIGN_SIZE` name the same things.
#pragma once

#include "engine/core/Types.h"

enum class PlatformFamily { Desktop, Android, Ios };

class CommonBase {
public:
    // The authored portrait area, in design points.
    static constexpr engine::Size DESIGN_SIZE{768.0f, 1024.0f};

    static bool isAndroid();
    static bool isIos();
    static bool isWin32();

    // Tests: run as another platform family (the build's own family otherwise).
    static void setPlatformFamily(PlatformFamily family);
    static PlatformFamily getPlatformFamily();
};
