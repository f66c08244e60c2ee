#include "app/Common.h"

#include <string>
#include <vector>

#include "app/SceneHandler.h"
#include "app/ScreenTable.h"
#include "bridge/PlatformBridge.h"
#include "engine/core/Files.h"
#include "engine/platform/App.h"
#include "game/Boards.h"
#include "game/CommonAudio.h"
#include "game/CommonInternet.h"
#include "game/GameConfig.h"
#include "game/GameManager.h"
#include "game/myAudio.h"

engine::Size Common::desktopFrameSize() {
    const engine::AppOptions& options = engine::App::instance().options();
    return options.frameSizeGiven ? options.frameSize : DESKTOP_FRAME_SIZE;
}

void Common::forgetGameState() {
    GameManager::destroyInstance();
    CommonAudio::destroyInstance();
    ZorvelHelper::myAudio::destroyInstance();
    CommonInternet::destroyInstance();
    SceneHandler::destroyInstance();
    GameConfig::reload();
    Boards::instance().reset();
    setPlatformFamily(PlatformFamily::Desktop);
}

std::vector<std::string> Common::searchPaths() {
    if (isAndroid() || isWin32() || isIos())
        return {"ipad/images", "ipad/layers", "ipad/partical", "fonts", "sounds"};
    return {};
}

void Common::initGame() {
    engine::App& app = engine::App::instance();
    // The factory's screens and popups, and the game state's way to them.
    registerScreens();
    // A view, when the engine still has none.
    if (!app.hasView()) app.createWindow(WINDOW_TITLE, desktopFrameSize());

    // The design resolution; the desktop first fixes its frame (unless the command line
    // asked for another one).
    if (!isIos() && !isAndroid()) app.setFrameSize(desktopFrameSize());
    app.setDesignResolutionSize(DESIGN_SIZE.width, DESIGN_SIZE.height);

    engine::FileUtils::instance().setSearchPaths(searchPaths());

    // The phone services bridge, and the leaderboard sign-in, on iOS.
    if (isIos()) {
        PlatformBridge& bridge = PlatformBridge::get();
        bridge.setUp();
        bridge.signIn();
    }
}
