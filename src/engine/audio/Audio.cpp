// The recording audio back-end.
#include "engine/audio/Audio.h"

#include <cstdio>

namespace engine {

namespace {

// Two decimals give a steady text to compare: 0.5 is recorded as "setMusicVolume 0.50".
std::string volumeLine(const char* what, float v) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %.2f", what, static_cast<double>(v));
    return line;
}

}  // namespace

void RecordingAudio::preloadEffect(const std::string& file) {
    calls_.push_back("preloadEffect " + file);
}

void RecordingAudio::preloadMusic(const std::string& file) {
    calls_.push_back("preloadMusic " + file);
}

// The result is the length of the call list after this entry, so it is never 0 and grows with
// other calls too: an effect recorded third returns 3. The three float arguments are not recorded.
int RecordingAudio::playEffect(const std::string& file, bool loop, float, float, float) {
    calls_.push_back("playEffect " + file + (loop ? " loop" : ""));
    return static_cast<int>(calls_.size());
}

void RecordingAudio::playMusic(const std::string& file, bool loop) {
    calls_.push_back("playMusic " + file + (loop ? " loop" : ""));
    music_ = file;
    musicPlaying_ = true;
}

// music_ keeps the last file name after a stop; releaseData changes only the recorded text.
void RecordingAudio::stopMusic(bool releaseData) {
    calls_.push_back(releaseData ? "stopMusic release" : "stopMusic");
    musicPlaying_ = false;
}

// Leaves musicPlaying_ as it was, so paused music still counts as playing.
void RecordingAudio::pauseMusic() { calls_.push_back("pauseMusic"); }

void RecordingAudio::resumeMusic() { calls_.push_back("resumeMusic"); }

void RecordingAudio::stopAllEffects() { calls_.push_back("stopAllEffects"); }

void RecordingAudio::setEffectsVolume(float v) {
    effectsVolume_ = v;
    calls_.push_back(volumeLine("setEffectsVolume", v));
}

void RecordingAudio::setMusicVolume(float v) {
    musicVolume_ = v;
    calls_.push_back(volumeLine("setMusicVolume", v));
}

}  // namespace engine
