// The browser bridge (built for the browser only).
#ifdef __EMSCRIPTEN__

#include "bridge/WebBridge.h"

#include <emscripten.h>

#include "engine/Log.h"

void WebBridge::setUp() {
    engine::logDetail("bridge: set up (browser: no advertisements, no leaderboards)");
}

void WebBridge::showBanner(int position) {
    engine::logDetail("bridge: show banner %s (browser: nothing shown)",
                      position == BANNER_TOP ? "top" : "bottom");
}

void WebBridge::hideBanner() { engine::logDetail("bridge: hide banner"); }

void WebBridge::showFullScreenAd() {
    engine::logDetail("bridge: full-screen advertisement (browser: nothing shown)");
}

void WebBridge::share(const ShareTexts& texts) {
    const std::string& link = texts[1];
    engine::logDetail("bridge: share \"%s\" (browser: opened in a new tab)", link.c_str());
    if (link.rfind("http://", 0) != 0 && link.rfind("https://", 0) != 0) return;
    // The tap that asked for it is a moment old: the browser still counts it as the player's.
    EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, link.c_str());
}

bool WebBridge::isSignedIn() {
    engine::logDetail("bridge: leaderboard signed in? no (browser)");
    return false;
}

void WebBridge::signIn() {
    engine::logDetail("bridge: leaderboard sign-in (browser: nothing done)");
}

void WebBridge::submitScore(const std::string& board, int value) {
    engine::logDetail("bridge: submit score %d to \"%s\" (browser: nothing sent)", value,
                      board.c_str());
}

void WebBridge::showLeaderboards() {
    engine::logDetail("bridge: show leaderboards (browser: nothing shown)");
}

#endif  // __EMSCRIPTEN__
