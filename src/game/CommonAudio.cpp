/*
 * Passes the game's sound and music calls on to the shared myAudio player. The first
 * sharedCommonAudio() call creates the facade and runs init(), which loads sounds ahead of their
 * first use; later calls return the same object.
 */
#include "game/CommonAudio.h"

#include "engine/core/LaterData.h"
#include "game/SoundNames.h"
#include "game/myAudio.h"

using ZorvelHelper::myAudio;

namespace {

// Returns a reference to the pointer, so that creating and destroying both change the one slot.
CommonAudio*& instanceSlot() {
    static CommonAudio* facade = nullptr;
    return facade;
}

}  // namespace

CommonAudio* CommonAudio::sharedCommonAudio() {
    CommonAudio*& slot = instanceSlot();
    if (!slot) {
        slot = new CommonAudio();
        slot->init();
    }
    return slot;
}

void CommonAudio::destroyInstance() {
    CommonAudio*& slot = instanceSlot();
    delete slot;
    // Without this reset the next use would return the deleted object. Pointers fetched before the
    // call are no longer valid.
    slot = nullptr;
}

void CommonAudio::init() {
    myAudio* player = myAudio::getInstance();
    for (const char* effect : SOUND_EFFECTS_PRELOAD_ORDER) {
        // Effects not needed at once are passed over here, and the order of the list is kept for
        // the rest.
        if (soundNeededAtOnce(effect)) player->preloadEffect(effect);
    }
    // Music still on its way is loaded when first played.
    if (engine::laterdata::waiting()) return;
    player->preloadBG(MUSIC_MAIN);
    player->preloadBG(MUSIC_GAMEPLAY);
}

void CommonAudio::playEffectAudio(const char* file) { myAudio::getInstance()->playEffect(file); }
void CommonAudio::playBGAudio(const char* file) { myAudio::getInstance()->playBG(file); }
void CommonAudio::pauseAudio() { myAudio::getInstance()->pauseMusic(); }
void CommonAudio::resumeAudio() { myAudio::getInstance()->resumeMusic(); }
void CommonAudio::changeAudioStatus() { myAudio::getInstance()->changeAudioEffectStatus(); }
bool CommonAudio::getAudioStatus() { return myAudio::getInstance()->getAudioEffectStatus(); }
void CommonAudio::changeMusicStatus() { myAudio::getInstance()->changeMusicStatus(); }
bool CommonAudio::getMusicStatus() { return myAudio::getInstance()->getMucisStatus(); }
void CommonAudio::stopAllBackroundMusic() { myAudio::getInstance()->stopAllBackgroundMusic(); }
void CommonAudio::stopEffectAudio() { myAudio::getInstance()->stopAllEffectMucis(); }
