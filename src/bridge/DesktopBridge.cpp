#include "bridge/DesktopBridge.h"

#include "engine/Log.h"

void DesktopBridge::setUp() { engine::log("bridge: set up (desktop: no platform services)"); }

void DesktopBridge::showBanner(int position) {
    engine::log("bridge: show banner %s (desktop: nothing shown)",
                position == BANNER_TOP ? "top" : "bottom");
}

void DesktopBridge::hideBanner() { engine::log("bridge: hide banner"); }

void DesktopBridge::showFullScreenAd() {
    engine::log("bridge: full-screen advertisement (desktop: nothing shown)");
}

void DesktopBridge::share(const ShareTexts& texts) {
    engine::log("bridge: share \"%s\" (desktop: nothing sent)", texts[1].c_str());
}

bool DesktopBridge::isSignedIn() {
    engine::log("bridge: leaderboard signed in? no (desktop)");
    return false;
}

void DesktopBridge::signIn() { engine::log("bridge: leaderboard sign-in (desktop: nothing done)"); }

void DesktopBridge::submitScore(const std::string& board, int value) {
    engine::log("bridge: submit score %d to \"%s\" (desktop: nothing sent)", value, board.c_str());
}

void DesktopBridge::showLeaderboards() {
    engine::log("bridge: show leaderboards (desktop: nothing shown)");
}
