// ZorvelHelper::myAudio: the small player over the engine's audio back-end, owner of the
// two switches (sound effects, music) the player sets in the settings and pause popups.
//
// A singleton created on first use. The switches are read from the store once, at
// creation, and afterwards change only through the two change operations, which store
// them at once. Switching a channel off turns its volume to 0 and nothing else: music
// keeps running silently and effects are still started.
#pragma once

#include <string>

namespace engine {
class Audio;
}

namespace ZorvelHelper {

class myAudio {
public:
    static myAudio* getInstance();
    // Drops the player so the next getInstance() reads the switches again (tests).
    static void destroyInstance();
    virtual ~myAudio() = default;

    // Reads both switches (true when absent) and sets both volumes from them.
    void prepare();
    void preloadEffect(const std::string& file);
    void preloadBG(const std::string& file);
    void playEffect(const std::string& file);
    void playBG(const std::string& file);
    void stopAllBackgroundMusic();
    void stopAllEffectMucis();
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    void changeAudioEffectStatus();
    void changeMusicStatus();
    bool getAudioEffectStatus() const { return effectOn; }
    bool getMucisStatus() const { return musicOn; }

private:
    myAudio() = default;
    // The engine's audio back-end, asked for at each use (tests may swap it).
    static engine::Audio& audioEngine();

    bool effectOn = true;
    bool musicOn = true;
};

}  // namespace ZorvelHelper
