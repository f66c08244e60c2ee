/*
 * Turns bridge calls into lines of text, kept in call order, with no effect on the platform;
 * questions are answered from a list filled beforehand.
 */
#include "bridge/RecordingBridge.h"

void RecordingBridge::setUp() { calls_.push_back("setUp"); }

void RecordingBridge::showBanner(int position) {
    calls_.push_back("showBanner " + std::to_string(position));
}

void RecordingBridge::hideBanner() { calls_.push_back("hideBanner"); }

void RecordingBridge::showFullScreenAd() { calls_.push_back("showFullScreenAd"); }

void RecordingBridge::share(const ShareTexts& texts) {
    std::string line = "share ";
    // Five texts give four bars whether or not they are empty, so a text's position can be read
    // from the line.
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

bool RecordingBridge::shareLevel(const std::string& code, const std::string& link) {
    calls_.push_back("shareLevel " + code + " " + link);
    return true;
}

std::string RecordingBridge::askText(const std::string& question, const std::string&) {
    calls_.push_back("askText " + question);
    // Answers leave from the front, in the order they were given; a question beyond the last one
    // is still recorded.
    if (answers_.empty()) return "";
    std::string answer = answers_.front();
    answers_.erase(answers_.begin());
    return answer;
}
