// Common: start-up's screen and file set-up, and the platform family of the build.
//
// No state of its own but the platform family, which is a constant of the build (this
// Linux desktop build answers the desktop family). Tests may choose another family to run
// the phone flows; nothing in the game changes it.
#pragma once

#include "engine/Types.h"

enum class PlatformFamily { Desktop, Android, Ios };

class Common {
public:
    // The authored portrait area, in design points.
    static constexpr engine::Size DESIGN_SIZE{768.0f, 1024.0f};
    // The frame a desktop build opens, in pixels.
    static constexpr engine::Size DESKTOP_FRAME_SIZE{394.0f, 700.0f};
    static constexpr const char* WINDOW_TITLE = "Tessellon";
    // The desktop frame: DESKTOP_FRAME_SIZE unless the command line asked for another.
    static engine::Size desktopFrameSize();

    // Window (when none yet), design resolution and search folders, then the bridge on iOS.
    static void initGame();

    static bool isAndroid();
    static bool isIos();
    static bool isWin32();

    // Tests: run as another platform family (the build's own family otherwise).
    static void setPlatformFamily(PlatformFamily family);
    static PlatformFamily getPlatformFamily();
    // Tests: drops the game's singletons (game state, audio player and facade, internet
    // gateway, loaded config) and goes back to the build's platform family, so the next
    // use builds everything again from the store, as a new process run would.
    static void forgetGameState();
};
