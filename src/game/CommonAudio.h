// CommonAudio: the audio facade the game state forwards to. Its creation preloads every
// sound the game plays, so nothing loads mid-play; it has no state of its own.
#pragma once

class CommonAudio {
public:
    static CommonAudio* sharedCommonAudio();
    // Drops the facade so the next use preloads again (tests).
    static void destroyInstance();
    virtual ~CommonAudio() = default;

    // Preloads the nine effects, then the two music tracks.
    void init();
    void playEffectAudio(const char* file);
    void playBGAudio(const char* file);
    void pauseAudio();
    void resumeAudio();
    void changeAudioStatus();
    bool getAudioStatus();
    void changeMusicStatus();
    bool getMusicStatus();
    void stopAllBackroundMusic();
    void stopEffectAudio();

private:
    CommonAudio() = default;
};
