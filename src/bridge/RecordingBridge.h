// RecordingBridge: remembers every call as one line, for tests to read:
//   "setUp", "showBanner 1", "hideBanner", "showFullScreenAd", "share |link|||",
//   "isSignedIn", "signIn", "submitScore <board> <value>", "showLeaderboards",
//   "shareLevel <code> <link>", "askText <question>".
// isSignedIn() answers what setSignedIn() said (false at first); askText() the answers
// given to answerText(), one per question, then "". The screen states told it are kept
// apart, in states().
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
    bool shareLevel(const std::string& code, const std::string& link) override;
    std::string askText(const std::string& question, const std::string& initial) override;
    void answerText(const std::string& text) { answers_.push_back(text); }

    void setSignedIn(bool signedIn) { signedIn_ = signedIn; }
    const std::vector<std::string>& calls() const { return calls_; }
    const std::vector<std::string>& states() const { return states_; }
    void clear() { calls_.clear(); }

private:
    std::vector<std::string> calls_;
    std::vector<std::string> states_;
    bool signedIn_ = false;
    std::vector<std::string> answers_;
};
