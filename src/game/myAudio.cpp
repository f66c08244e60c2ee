/*
 * Plays sounds and music through the engine and keeps the two on/off switches in step with the
 * store and the channel volumes. getInstance builds the player and loads the switches; the play,
 * stop and pause calls then go straight to the engine without looking at them, because muting is
 * done by volume alone.
 */
#include "game/myAudio.h"

#include "engine/audio/Audio.h"
#include "engine/platform/App.h"
#include "engine/store/Store.h"
#include "game/GameConstants.h"

namespace ZorvelHelper {

namespace {

constexpr float VOLUME_ON = 1.0f;
constexpr float VOLUME_OFF = 0.0f;

// Returns the pointer by reference, so getInstance and destroyInstance fill and clear the same
// slot.
myAudio*& instanceSlot() {
    static myAudio* player = nullptr;
    return player;
}

float volumeFor(bool on) { return on ? VOLUME_ON : VOLUME_OFF; }

}  // namespace

myAudio* myAudio::getInstance() {
    myAudio*& slot = instanceSlot();
    if (!slot) {
        slot = new myAudio();
        slot->prepare();
    }
    return slot;
}

// Pointers obtained earlier dangle after this. Calling it with no player is harmless, as deleting
// null does nothing.
void myAudio::destroyInstance() {
    myAudio*& slot = instanceSlot();
    delete slot;
    slot = nullptr;
}

engine::Audio& myAudio::audioEngine() { return engine::App::instance().audio(); }

void myAudio::prepare() {
    engine::Store& store = engine::App::instance().store();
    effectOn = store.getBool(KEY_AUDIO, true);
    musicOn = store.getBool(KEY_MUSICS, true);
    audioEngine().setEffectsVolume(volumeFor(effectOn));
    audioEngine().setMusicVolume(volumeFor(musicOn));
}

void myAudio::preloadEffect(const std::string& file) { audioEngine().preloadEffect(file); }
void myAudio::preloadBG(const std::string& file) { audioEngine().preloadMusic(file); }

void myAudio::playEffect(const std::string& file) {
    audioEngine().playEffect(file, false, 1.0f, 0.0f, 1.0f);
}
void myAudio::playBG(const std::string& file) { audioEngine().playMusic(file, true); }

void myAudio::stopAllBackgroundMusic() { audioEngine().stopMusic(false); }
void myAudio::stopAllEffectMucis() { audioEngine().stopAllEffects(); }

void myAudio::stopMusic() {
    stopAllBackgroundMusic();
    stopAllEffectMucis();
}

void myAudio::pauseMusic() { audioEngine().pauseMusic(); }
void myAudio::resumeMusic() { audioEngine().resumeMusic(); }

// The flush follows the write directly, so the choice does not wait for a later save. The volume
// is set last, from the new value.
void myAudio::changeAudioEffectStatus() {
    effectOn = !effectOn;
    engine::Store& store = engine::App::instance().store();
    store.setBool(KEY_AUDIO, effectOn);
    store.flush();
    audioEngine().setEffectsVolume(volumeFor(effectOn));
}

void myAudio::changeMusicStatus() {
    musicOn = !musicOn;
    engine::Store& store = engine::App::instance().store();
    store.setBool(KEY_MUSICS, musicOn);
    store.flush();
    audioEngine().setMusicVolume(volumeFor(musicOn));
}

}  // namespace ZorvelHelper
