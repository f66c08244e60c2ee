// DesktopBridge: the desktop has no phone services. Every call writes one log line and
// shows or sends nothing; the player is never signed in.
#pragma once

#include "bridge/PlatformBridge.h"

class DesktopBridge : public PlatformBridge {
public:
    void setUp() override;
    void showBanner(int position) override;
    void hideBanner() override;
    void showFullScreenAd() override;
    void share(const ShareTexts& texts) override;
    bool isSignedIn() override;
    void signIn() override;
    void submitScore(const std::string& board, int value) override;
    void showLeaderboards() override;
};
