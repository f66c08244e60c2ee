// Common: start-up's screen and file set-up, and the platform family of the build.
//
// No state of its own but the platform family, which is a constant of the build (this
// Linux desktop build answers the desktop family). Tests may choose another family to run
// the phone flows; nothing in the game changes it.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Types.h"
#include "game/CommonBase.h"

// The design size and the platform checks (isAndroid, isIos, isWin32, setPlatformFamily,
// getPlatformFamily) come from CommonBase, which the folders below app read.
class Common : public CommonBase {
public:
    // The frame a desktop build opens, in pixels.
    static constexpr engine::Size DESKTOP_FRAME_SIZE{394.0f, 700.0f};
    static constexpr const char* WINDOW_TITLE = "Tessellon";
    // The desktop frame: DESKTOP_FRAME_SIZE unless the command line asked for another.
    static engine::Size desktopFrameSize();

    // Window (when none yet), design resolution and search folders, then the bridge on iOS.
    // Also fills the scene factory's table and the game state's routes to it.
    static void initGame();
    // The data folders pictures, layouts, fonts and sounds are looked for in, earlier first.
    static std::vector<std::string> searchPaths();

    // Tests: drops the game's singletons (game state, audio player and facade, internet
    // gateway, loaded config) and goes back to the build's platform family, so the next
    // use builds everything again from the store, as a new process run would.
    static void forgetGameState();
};
