// Audio back-ends: SDL_mixer playback, or a recording back-end that plays nothing and
// remembers every call (tests, headless runs). With no audio device the game runs
// silently on the recording back-end. Files are found through the search folders; a file
// that cannot be loaded gives one log line and plays nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Audio {
public:
    virtual ~Audio() = default;
    virtual void preloadEffect(const std::string& file) = 0;
    virtual void preloadMusic(const std::string& file) = 0;
    // Returns an id (0 when nothing plays).
    virtual int playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                           float pan = 0.0f, float gain = 1.0f) = 0;
    virtual void playMusic(const std::string& file, bool loop = true) = 0;
    // Stops the music; its data stays loaded unless releaseData.
    virtual void stopMusic(bool releaseData = false) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void stopAllEffects() = 0;
    virtual void setEffectsVolume(float v) = 0;  // 0..1
    virtual void setMusicVolume(float v) = 0;    // 0..1
    virtual float getEffectsVolume() const = 0;
    virtual float getMusicVolume() const = 0;
    virtual bool isMusicPlaying() const = 0;
    virtual std::string currentMusic() const = 0;
};

// Plays nothing; remembers each call as a line such as "playEffect sound_pad.mp3",
// "playMusic music_main.mp3 loop", "setMusicVolume 0.00".
class RecordingAudio : public Audio {
public:
    void preloadEffect(const std::string& file) override;
    void preloadMusic(const std::string& file) override;
    int playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void playMusic(const std::string& file, bool loop) override;
    void stopMusic(bool releaseData) override;
    void pauseMusic() override;
    void resumeMusic() override;
    void stopAllEffects() override;
    void setEffectsVolume(float v) override;
    void setMusicVolume(float v) override;
    float getEffectsVolume() const override { return effectsVolume_; }
    float getMusicVolume() const override { return musicVolume_; }
    bool isMusicPlaying() const override { return musicPlaying_; }
    std::string currentMusic() const override { return music_; }

    const std::vector<std::string>& calls() const { return calls_; }
    void clear() { calls_.clear(); }

private:
    std::vector<std::string> calls_;
    float effectsVolume_ = 1.0f, musicVolume_ = 1.0f;
    bool musicPlaying_ = false;
    std::string music_;
};

// SDL_mixer playback; returns nullptr when no audio device can be opened.
std::unique_ptr<Audio> createMixerAudio();

}  // namespace engine
