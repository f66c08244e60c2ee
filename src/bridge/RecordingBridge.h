// RecordingBridge: remembers every call as one line, for tests to read:
//   "setUp", "showBanner 1", "hideBanner", "showFullScreenAd", "share |link|||",
//   "isSignedIn", "signIn", "submitScore <board> <value>", "showLeaderboards".
// isSignedIn() answers what setSignedIn() said (false at first). The screen states told it
// are kept apart, in states().
#pragma once

#include <string>
#include <vector>

#include "bridge/PlatformBridge.h"

class RecordingBridge : public PlatformBridge {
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
    void screenState(const std::string& state) override { states_.push_back(state); }

    void setSignedIn(bool signedIn) { signedIn_ = signedIn; }
    const std::vector<std::string>& calls() const { return calls_; }
    const std::vector<std::string>& states() const { return states_; }
    void clear() { calls_.clear(); }

private:
    std::vector<std::string> calls_;
    std::vector<std::string> states_;
    bool signedIn_ = false;
};
