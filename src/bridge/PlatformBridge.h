// PlatformBridge: the game's line to the phone's own services: advertising, sharing and
// leaderboards. Nothing a call returns is relied on except isSignedIn(); failures stay
// on the platform's side.
//
// One bridge is installed for the process; get() hands it out (a DesktopBridge, in the
// browser a WebBridge, until another is installed). install() replaces it; the previous one is
// destroyed.
#pragma once

#include <array>
#include <memory>
#include <string>

class PlatformBridge {
public:
    // Banner position codes of the advertising service.
    static constexpr int BANNER_BOTTOM = 0;
    static constexpr int BANNER_TOP = 1;
    static constexpr size_t SHARE_TEXT_COUNT = 5;
    using ShareTexts = std::array<std::string, SHARE_TEXT_COUNT>;

    virtual ~PlatformBridge() = default;

    // Set-up of the native side, once at start-up (iOS).
    virtual void setUp() = 0;
    // Advertising.
    virtual void showBanner(int position) = 0;
    virtual void hideBanner() = 0;
    virtual void showFullScreenAd() = 0;
    // Sharing: five texts, the second is the link.
    virtual void share(const ShareTexts& texts) = 0;
    // Leaderboards.
    virtual bool isSignedIn() = 0;
    virtual void signIn() = 0;
    virtual void submitScore(const std::string& board, int value) = 0;
    virtual void showLeaderboards() = 0;
    // The screen the player is on, for a platform that tells it (the browser's screen
    // readers): "menu", "map", "items", "editor", "playing", "paused", "won" or "lost".
    // Nothing by default.
    virtual void screenState(const std::string& state) { static_cast<void>(state); }
    // A level code and its link, handed to the player to send on: by default both go on the
    // clipboard (false when there is none). The browser offers its share sheet.
    virtual bool shareLevel(const std::string& code, const std::string& link);
    // Text for a question (a code to open, a new name): by default what the clipboard
    // holds; the browser asks in a field of its own. "" when nothing was given.
    virtual std::string askText(const std::string& question, const std::string& initial);

    static PlatformBridge& get();
    // Takes ownership; returns the bridge now installed. nullptr goes back to the desktop one.
    static PlatformBridge* install(std::unique_ptr<PlatformBridge> bridge);
};
