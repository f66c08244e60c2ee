/*
 * Stands in for the phone services on the desktop by logging each request, and keeps no state, so
 * the calls may come in any order.
 */
#include "bridge/DesktopBridge.h"

#include "engine/core/Log.h"

void DesktopBridge::setUp() { engine::logDetail("bridge: set up (desktop: no platform services)"); }

// Any position other than BANNER_TOP is logged as bottom.
void DesktopBridge::showBanner(int position) {
    engine::logDetail("bridge: show banner %s (desktop: nothing shown)",
                      position == BANNER_TOP ? "top" : "bottom");
}

void DesktopBridge::hideBanner() { engine::logDetail("bridge: hide banner"); }

void DesktopBridge::showFullScreenAd() {
    engine::logDetail("bridge: full-screen advertisement (desktop: nothing shown)");
}

// Only the entry at index 1 is logged, so texts must hold at least two.
void DesktopBridge::share(const ShareTexts& texts) {
    engine::logDetail("bridge: share \"%s\" (desktop: nothing sent)", texts[1].c_str());
}

bool DesktopBridge::isSignedIn() {
    engine::logDetail("bridge: leaderboard signed in? no (desktop)");
    return false;
}

// Changes nothing that isSignedIn() reads, so that still answers false afterwards.
void DesktopBridge::signIn() {
    engine::logDetail("bridge: leaderboard sign-in (desktop: nothing done)");
}

void DesktopBridge::submitScore(const std::string& board, int value) {
    engine::logDetail("bridge: submit score %d to \"%s\" (desktop: nothing sent)", value,
                      board.c_str());
}

void DesktopBridge::showLeaderboards() {
    engine::logDetail("bridge: show leaderboards (desktop: nothing shown)");
}
