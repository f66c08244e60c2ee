// The browser bridge (built for the browser only).
#ifdef __EMSCRIPTEN__

#include "bridge/WebBridge.h"

#include <emscripten.h>

#include <cstdlib>

#include "engine/core/Log.h"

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

void WebBridge::screenState(const std::string& state) {
    EM_ASM(
        {
            if (Module.onGameState) Module.onGameState(UTF8ToString($0));
        },
        state.c_str());
}

// The page's side of sharing a level: the share sheet where the browser has one, else the
// clipboard. The link is made absolute against the page; the tap that asked is a moment
// old, which the browser still counts as the player's. The last shared level is kept on
// the page (window.tessellonSharedLevel) for the page's own use.
EM_JS(void, tessellonShareLevel, (const char* codeText, const char* linkText), {
    const code = UTF8ToString(codeText);
    const url = new URL(UTF8ToString(linkText), window.location.href).href;
    window.tessellonSharedLevel = {code : code, url : url};
    if (navigator.share) {
        navigator.share({title : 'Tessellon level', text : code, url : url}).catch(function(){});
    } else if (navigator.clipboard) {
        navigator.clipboard.writeText(code + '\n' + url).catch(function(){});
    }
});

// The browser's own text field; 0 when the player cancels.
EM_JS(char*, tessellonAskText, (const char* question, const char* initial), {
    const text = window.prompt(UTF8ToString(question), UTF8ToString(initial));
    return text == null ? 0 : stringToNewUTF8(text);
});

bool WebBridge::shareLevel(const std::string& code, const std::string& link) {
    engine::log("bridge: share level %s", code.c_str());
    tessellonShareLevel(code.c_str(), link.c_str());
    return true;
}

std::string WebBridge::askText(const std::string& question, const std::string& initial) {
    char* answer = tessellonAskText(question.c_str(), initial.c_str());
    if (!answer) return "";
    std::string out = answer;
    free(answer);
    return out;
}

#endif  // __EMSCRIPTEN__
