// WebBridge: the browser build's line to the page. No advertisements are ever shown and no
// leaderboards exist; sharing opens the shared link in a new tab. A level is shared through
// the browser's share sheet where it has one, else its clipboard; questions are asked in
// the browser's own text field. Every call writes one log line, as on the desktop. The
// screen the player is on goes to the page, which says it to screen readers.
#pragma once

#include "bridge/PlatformBridge.h"

class WebBridge : public PlatformBridge {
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
    void screenState(const std::string& state) override;
    bool shareLevel(const std::string& code, const std::string& link) override;
    std::string askText(const std::string& question, const std::string& initial) override;
};
