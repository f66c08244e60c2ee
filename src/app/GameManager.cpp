/*
 * Keeps the player's progress in the key-value store and forwards navigation, sound, online
 * services and screen geometry to the singletons that do the work. Gold, theme, unlocked level and
 * scores are read from the store on each call, while the speed level and the aim flag are also
 * held in fields that the constructor loads and the setters write through. Pausing and resuming
 * walk the play layer's direct children, with extra handling for balls. The free functions at the
 * end shift points by the visible origin.
 */
#include "app/GameManager.h"

#include <cstdio>

#include "app/Common.h"
#include "app/CommonAudio.h"
#include "app/CommonInternet.h"
#include "app/CommonStorage.h"
#include "app/GameConfig.h"
#include "app/GameConstants.h"
#include "app/GameOptions.h"
#include "app/SceneHandler.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "pieces/MyBall.h"
#include "pieces/Tags.h"

namespace {

// Returned by reference so that creation and destruction both assign the same pointer.
GameManager*& instanceSlot() {
    static GameManager* manager = nullptr;
    return manager;
}

// Scores are kept per level and speed, so each pair has its own key. snprintf cuts a key longer
// than 63 characters instead of overrunning the buffer.
std::string scoreKey(int level, int speed) {
    char key[64];
    std::snprintf(key, sizeof key, KEY_SCORE_OF_LEVEL_FORMAT, level, speed);
    return key;
}

}  // namespace

// Built on first use. The slot is filled only after the constructor returns, so nothing the
// constructor runs may call this function: it would find the slot empty and start a second
// manager.
GameManager* GameManager::sharedGameManager() {
    GameManager*& slot = instanceSlot();
    if (!slot) slot = new GameManager();
    return slot;
}

// Pointers handed out earlier dangle after this. The next sharedGameManager() loads its fields
// from the store again.
void GameManager::destroyInstance() {
    GameManager*& slot = instanceSlot();
    delete slot;
    slot = nullptr;
}

GameManager::GameManager() {
    // 1. Session fields start as the member initialisers say.
    // 2. The speed level, repaired to the default when the store holds none.
    CommonStorage* storage = CommonStorage::shareCommonStorage();
    speedLevel = storage->getIntegerByKey(KEY_SPEED_LEVEL);
    if (speedLevel < 1) {
        storage->setIntegerByKey(KEY_SPEED_LEVEL, SPEED_LEVEL_DEFAULT);
        speedLevel = SPEED_LEVEL_DEFAULT;
    }
    // The start option turns the aim on for this instance without being written to the store.
    aimOn = storage->getIntegerByKey(KEY_AIM) == 1 || GameOptions::instance().aim;
    // 3. The first-run gift, once per install.
    if (storage->getIntegerByKey(KEY_GOLD_GIFT) < 1) {
        // Added to whatever gold is already stored. The mark is written after the gold, and it
        // must be 1 or more, or the test above would pass again at the next construction.
        setGold(getGold() + GOLD_GIFT_AMOUNT);
        storage->setIntegerByKey(KEY_GOLD_GIFT, GOLD_GIFT_MARK);
    }
}

// -- progress ------------------------------------------------------------------------------

int GameManager::getGold() { return CommonStorage::shareCommonStorage()->getIntegerByKey(KEY_VISIBLE_GOLD); }

// A negative amount is ignored, not clamped to zero: with 30 gold, setGold(30 - 50) leaves 30.
void GameManager::setGold(int n) {
    if (n < 0) return;
    CommonStorage::shareCommonStorage()->setIntegerByKey(KEY_VISIBLE_GOLD, n);
}

// Callers pass 1 or more, since the constructor replaces a stored value below 1 with the default.
// Changing the level also changes which scores the two score methods reach.
void GameManager::setSpeedLevel(int n) {
    speedLevel = n;
    CommonStorage::shareCommonStorage()->setIntegerByKey(KEY_SPEED_LEVEL, n);
}

void GameManager::setAimOn(bool on) {
    aimOn = on;
    CommonStorage::shareCommonStorage()->setIntegerByKey(KEY_AIM, on ? 1 : 0);
}

int GameManager::getCurrentLevelUnlock() {
    return CommonStorage::shareCommonStorage()->getIntegerByKey(KEY_CURRENT_LEVEL_UNLOCK);
}

// Moves the unlock by one step at most: with 4 unlocked, playing level 5 stores 5, and playing
// level 4 again changes nothing.
void GameManager::unlockLevel() {
    const int unlocked = getCurrentLevelUnlock();
    if (unlocked < levelPlaying) {
        CommonStorage::shareCommonStorage()->setIntegerByKey(KEY_CURRENT_LEVEL_UNLOCK, unlocked + 1);
    }
}

int GameManager::getScoreByLevel(int level) {
    return CommonStorage::shareCommonStorage()->getIntegerByKey(scoreKey(level, speedLevel).c_str());
}

// Keeps the best score for the current speed: with 500 stored, 500 or 300 writes nothing and 501
// replaces it.
void GameManager::setScoreByLevel(int level, int newScore) {
    const std::string key = scoreKey(level, speedLevel);
    CommonStorage* storage = CommonStorage::shareCommonStorage();
    if (newScore > storage->getIntegerByKey(key.c_str())) storage->setIntegerByKey(key.c_str(), newScore);
}

int GameManager::getTheme() { return CommonStorage::shareCommonStorage()->getIntegerByKey(KEY_THEME); }

// Themes run from 1 to THEME_COUNT and then wrap to 1; a stored 0 also leads to 1. The new theme
// is stored before the menu scene is created again.
void GameManager::goChangeTheme() {
    int theme = getTheme() + 1;
    if (theme > THEME_COUNT) theme = 1;
    CommonStorage::shareCommonStorage()->setIntegerByKey(KEY_THEME, theme);
    goMainMenu();
}

// -- navigation ----------------------------------------------------------------------------

void GameManager::goMainMenu() { SceneHandler::sharedSceneHandler()->runSceneWithID(SCENE_MAIN); }
void GameManager::goPlay() { SceneHandler::sharedSceneHandler()->runSceneWithID(SCENE_PLAY); }
void GameManager::goRetry() { goPlay(); }
void GameManager::goMapLevel() { SceneHandler::sharedSceneHandler()->runSceneWithID(SCENE_MAP_LEVEL); }
void GameManager::goChoiceItem() { SceneHandler::sharedSceneHandler()->runSceneWithID(SCENE_CHOICE_ITEM); }

// The popup is added to the running scene, not to owner, which is only passed to the popup's
// creator.
void GameManager::goShowPopup(engine::Node* owner, int popupId) {
    SceneHandler::sharedSceneHandler()->runPopupWithID(owner, popupId);
}

// The status changes first, so the game counts as paused even when the checks below leave nothing
// to freeze.
void GameManager::goPause(engine::Node* node) {
    setGameStatus(STATUS_PAUSED);
    // The handler sets its current id before a fade begins, so this tests the screen last asked
    // for, not the one still fading out.
    if (SceneHandler::sharedSceneHandler()->getCurSceneID() != SCENE_PLAY) return;
    if (!node) return;
    // 3. The play layer's own update, timers and actions.
    node->pause();
    // 4. Each direct child; balls also give up their velocity, and their own children
    //    (a big ball's trail) freeze with them.
    const std::vector<engine::Node*> children = node->getChildren();
    // The loop runs over a copy of the list, so a change to the node's children cannot invalidate
    // it.
    for (engine::Node* child : children) {
        child->pause();
        if (child->getTag() != TAG_BALL) continue;
        if (auto* ball = dynamic_cast<MyBall*>(child)) {
            ball->pauseFly();
            for (engine::Node* part : child->getChildren()) part->pause();
        }
    }
}

// Mirrors goPause step for step; a node type frozen there must be resumed here too, or it stays
// still.
void GameManager::goResume(engine::Node* node) {
    setGameStatus(STATUS_PLAYING);
    if (SceneHandler::sharedSceneHandler()->getCurSceneID() != SCENE_PLAY) return;
    if (!node) return;
    // 3. The play layer's own update, timers and actions.
    node->resume();
    // 4. Each direct child; a flying ball takes back its velocity, a resting one stays.
    const std::vector<engine::Node*> children = node->getChildren();
    for (engine::Node* child : children) {
        child->resume();
        if (child->getTag() != TAG_BALL) continue;
        // The tag alone does not prove the class: a tagged node that is not a MyBall gives null
        // and gets only the plain resume.
        if (auto* ball = dynamic_cast<MyBall*>(child)) {
            ball->resumeFly(LAUNCH_RIGHT);
            for (engine::Node* part : child->getChildren()) part->resume();
        }
    }
}

void GameManager::goExit() { engine::App::instance().end(); }

engine::Scene* GameManager::getRuningScene() { return SceneHandler::sharedSceneHandler()->getRuningScene(); }

// Called for the side effect of creating both singletons. The scene handler loads its atlas when
// created, so that cost is paid here and not at the first screen change.
void GameManager::preloadData() {
    CommonAudio::sharedCommonAudio();
    SceneHandler::sharedSceneHandler();
}

// -- audio ---------------------------------------------------------------------------------

void GameManager::playEffectAudio(const char* file) { CommonAudio::sharedCommonAudio()->playEffectAudio(file); }
void GameManager::playBGAudio(const char* file) { CommonAudio::sharedCommonAudio()->playBGAudio(file); }
void GameManager::stopAllBackgroundMusic() { CommonAudio::sharedCommonAudio()->stopAllBackroundMusic(); }
void GameManager::stopAllEffectAudio() { CommonAudio::sharedCommonAudio()->stopEffectAudio(); }
void GameManager::goChangeAudioStatus() { CommonAudio::sharedCommonAudio()->changeAudioStatus(); }
bool GameManager::getAudioStatus() { return CommonAudio::sharedCommonAudio()->getAudioStatus(); }
void GameManager::goChangeMusicStatus() { CommonAudio::sharedCommonAudio()->changeMusicStatus(); }
bool GameManager::getMusicStatus() { return CommonAudio::sharedCommonAudio()->getMusicStatus(); }

// -- online services -----------------------------------------------------------------------

void GameManager::goShowAdmobBannerTop() { CommonInternet::sharedCommonInternet()->checkAndShowAdBannerTop(); }
void GameManager::goShowAdmobBannerBot() { CommonInternet::sharedCommonInternet()->checkAndShowAdBannerBot(); }
void GameManager::goHideAdmobBaner() { CommonInternet::sharedCommonInternet()->hideAdBanner(); }
void GameManager::goShowAdmobPopup() { CommonInternet::sharedCommonInternet()->checkAndShowAdPopup(); }
void GameManager::goShareFacebook() { CommonInternet::sharedCommonInternet()->shareFacebook(); }
void GameManager::goShowLeaderBroad() { CommonInternet::sharedCommonInternet()->showLeaderbroads(); }

// Does nothing on platforms other than iOS and Android.
void GameManager::goRate() {
    if (Common::isIos()) {
        CommonInternet::sharedCommonInternet()->rate(GameConfig::get().rateLinkIos);
    } else if (Common::isAndroid()) {
        CommonInternet::sharedCommonInternet()->rate(GameConfig::get().rateLinkAndroid);
    }
}

// -- screen --------------------------------------------------------------------------------

engine::Size GameManager::getVisibleSize() const { return engine::App::instance().getVisibleSize(); }
engine::Vec2 GameManager::getOrigin() const { return engine::App::instance().getVisibleOrigin(); }

// Turns a point measured from the visible area's corner into a screen position: with origin (0,
// 20), (100, 50) becomes (100, 70). Do not pass a result in again, or the origin is added twice.
engine::Vec2 myccp(float x, float y) {
    const engine::Vec2 origin = GameManager::sharedGameManager()->getOrigin();
    return {origin.x + x, origin.y + y};
}

// Takes width as x and height as y, so the full visible size gives the corner opposite the origin.
engine::Vec2 myccp(const engine::Size& s) { return myccp(s.width, s.height); }

engine::Vec2 myccp(const engine::Vec2& p) { return myccp(p.x, p.y); }
