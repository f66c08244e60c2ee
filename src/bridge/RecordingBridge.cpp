#include "bridge/RecordingBridge.h"

void RecordingBridge::setUp() { calls_.push_back("setUp"); }

void RecordingBridge::showBanner(int position) {
    calls_.push_back("showBanner " + std::to_string(position));
}

void RecordingBridge::hideBanner() { calls_.push_back("hideBanner"); }

void RecordingBridge::showFullScreenAd() { calls_.push_back("showFullScreenAd"); }

void RecordingBridge::share(const ShareTexts& texts) {
    std::string line = "share ";
    for (size_t i = 0; i < texts.size(); ++i) line += (i ? "|" : "") + texts[i];
    calls_.push_back(line);
}

bool RecordingBridge::isSignedIn() {
    calls_.push_back("isSignedIn");
    return signedIn_;
}

void RecordingBridge::signIn() { calls_.push_back("signIn"); }

void RecordingBridge::submitScore(const std::string& board, int value) {
    calls_.push_back("submitScore " + board + " " + std::to_string(value));
}

void RecordingBridge::showLeaderboards() { calls_.push_back("showLeaderboards"); }
