#include "game/GameManager.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/platform/App.h"
#include "game/CodeLevel.h"
#include "game/CommonAudio.h"
#include "game/CommonBase.h"
#include "game/CommonInternet.h"
#include "game/CommonStorage.h"
#include "game/DataWait.h"
#include "game/GameConfig.h"
#include "game/GameConstants.h"
#include "game/GameOptions.h"
#include "game/SceneIds.h"
#include "game/SceneRoutes.h"

namespace {

GameManager*& instanceSlot() {
    static GameManager* manager = nullptr;
    return manager;
}

// The scene factory's operations, through the routes the app folder fills at start-up.
// Only the main menu is sure to have its data: the other screens may wait for the rest.
void runScene(int id) {
    auto run = SceneRoutes::get().runScene;
    if (!run) return;
    if (id == SCENE_MAIN)
        run(id);
    else
        datawait::thenGo([run, id] { run(id); });
}

int currentSceneId() {
    auto current = SceneRoutes::get().currentSceneId;
    return current ? current() : SCENE_MAIN;
}

std::string scoreKey(int level, int speed) {
    char key[64];
    std::snprintf(key, sizeof key, KEY_SCORE_OF_LEVEL_FORMAT, level, speed);
    return key;
}

void repairLog(const char* key, int was, int now) {
    engine::log("progress: \"%s\" was %i, out of range: set to %i", key, was, now);
}

// A stored integer outside lo..hi is put back to the nearer end, with one log line.
void repairStoredRange(const char* key, int lo, int hi) {
    CommonStorage* storage = CommonStorage::shareCommonStorage();
    const int was = storage->getIntegerByKey(key);
    if (was >= lo && was <= hi) return;
    const int now = was < lo ? lo : hi;
    repairLog(key, was, now);
    storage->setIntegerByKey(key, now);
}

}  // namespace

GameManager* GameManager::sharedGameManager() {
    GameManager*& slot = instanceSlot();
    if (!slot) slot = new GameManager();
    return slot;
}

void GameManager::destroyInstance() {
    GameManager*& slot = instanceSlot();
    delete slot;
    slot = nullptr;
}

GameManager::GameManager() {
    // Session fields start as the member initialisers say.
    // The speed level, repaired to the default when the store holds none, or one out of
    // range (a damaged or edited store).
    CommonStorage* storage = CommonStorage::shareCommonStorage();
    speedLevel = storage->getIntegerByKey(KEY_SPEED_LEVEL);
    if (speedLevel < SPEED_SLOW || speedLevel > SPEED_SUPER) {
        // 0 is also what a fresh install reads: nothing to say then.
        if (speedLevel != 0) repairLog(KEY_SPEED_LEVEL, speedLevel, SPEED_LEVEL_DEFAULT);
        storage->setIntegerByKey(KEY_SPEED_LEVEL, SPEED_LEVEL_DEFAULT);
        speedLevel = SPEED_LEVEL_DEFAULT;
    }
    repairStoredRange(KEY_VISIBLE_GOLD, 0, GOLD_MAX);
    repairStoredRange(KEY_CURRENT_LEVEL_UNLOCK, 0, LEVEL_COUNT);
    repairStoredRange(KEY_THEME, 0, THEME_COUNT);
    aimOn = storage->getIntegerByKey(KEY_AIM) == 1 || GameOptions::instance().aim;
    // The first-run gift, once per install.
    if (storage->getIntegerByKey(KEY_GOLD_GIFT) < 1) {
        setGold(getGold() + GOLD_GIFT_AMOUNT);
        storage->setIntegerByKey(KEY_GOLD_GIFT, GOLD_GIFT_MARK);
    }
}

void GameManager::refundPaidItems() {
    int owed = 0;
    for (int price : paidItems.prices) owed += price;
    if (owed > 0) {
        engine::log("starting items of level %i not used: %i coins given back", paidItems.level,
                    owed);
        setGold(getGold() + owed);
    }
    clearPaidItems();
}

// -- progress ------------------------------------------------------------------------------

int GameManager::getGold() {
    return CommonStorage::shareCommonStorage()->getIntegerByKey(KEY_VISIBLE_GOLD);
}

void GameManager::setGold(int n) {
    if (n < 0) return;
    // Kept where a gain added to it cannot overflow.
    if (n > GOLD_MAX) n = GOLD_MAX;
    CommonStorage::shareCommonStorage()->setIntegerByKey(KEY_VISIBLE_GOLD, n);
}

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

void GameManager::unlockLevel() {
    const int unlocked = getCurrentLevelUnlock();
    if (unlocked < levelPlaying) {
        CommonStorage::shareCommonStorage()->setIntegerByKey(KEY_CURRENT_LEVEL_UNLOCK,
                                                             unlocked + 1);
    }
}

int GameManager::getScoreByLevel(int level) {
    return CommonStorage::shareCommonStorage()->getIntegerByKey(
        scoreKey(level, speedLevel).c_str());
}

bool GameManager::setScoreByLevel(int level, int newScore) {
    const std::string key = scoreKey(level, speedLevel);
    CommonStorage* storage = CommonStorage::shareCommonStorage();
    if (newScore <= storage->getIntegerByKey(key.c_str())) return false;
    storage->setIntegerByKey(key.c_str(), newScore);
    return true;
}

int GameManager::getTheme() {
    return CommonStorage::shareCommonStorage()->getIntegerByKey(KEY_THEME);
}

void GameManager::goChangeTheme() {
    int theme = getTheme() + 1;
    if (theme > THEME_COUNT) theme = 1;
    CommonStorage::shareCommonStorage()->setIntegerByKey(KEY_THEME, theme);
    goMainMenu();
}

// -- navigation ----------------------------------------------------------------------------

// A level from a code has no map: its screens lead back to the editor after a test play,
// else to the main menu; a retry of a test play goes straight back to the field.
bool GameManager::inTestPlay() const {
    return modeGame == MODE_CODE && CodeLevel::instance().isTestPlay();
}
void GameManager::goMainMenu() { runScene(inTestPlay() ? SCENE_EDITOR : SCENE_MAIN); }
void GameManager::goPlay() { runScene(SCENE_PLAY); }
void GameManager::goRetry() { goPlay(); }
void GameManager::goMapLevel() {
    if (modeGame == MODE_CODE)
        goMainMenu();
    else
        runScene(SCENE_MAP_LEVEL);
}
void GameManager::goChoiceItem() {
    if (inTestPlay())
        goPlay();
    else
        runScene(SCENE_CHOICE_ITEM);
}
void GameManager::goEditor() { runScene(SCENE_EDITOR); }
void GameManager::goPlayAtOnce() {
    if (auto run = SceneRoutes::get().runSceneAtOnce) run(SCENE_PLAY);
}

void GameManager::goShowPopup(engine::Node* owner, int popupId) {
    if (auto run = SceneRoutes::get().runPopup) run(owner, popupId);
}

void GameManager::goPause(engine::Node* node) {
    setGameStatus(STATUS_PAUSED);
    if (currentSceneId() != SCENE_PLAY) return;
    if (!node) return;
    // The play field freezes its layer and its pieces.
    if (auto freeze = SceneRoutes::get().freezePlayLayer) freeze(node);
}

void GameManager::goResume(engine::Node* node) {
    setGameStatus(STATUS_PLAYING);
    if (currentSceneId() != SCENE_PLAY) return;
    if (!node) return;
    // The play field thaws what it froze.
    if (auto thaw = SceneRoutes::get().thawPlayLayer) thaw(node);
}

void GameManager::goExit() { engine::App::instance().end(); }

engine::Scene* GameManager::getRuningScene() {
    if (auto create = SceneRoutes::get().createFactory) create();
    return engine::App::instance().getRunningScene();
}

void GameManager::preloadData() {
    CommonAudio::sharedCommonAudio();
    if (auto create = SceneRoutes::get().createFactory) create();
}

// -- audio ---------------------------------------------------------------------------------

void GameManager::playEffectAudio(const char* file) {
    CommonAudio::sharedCommonAudio()->playEffectAudio(file);
}
void GameManager::playBGAudio(const char* file) {
    CommonAudio::sharedCommonAudio()->playBGAudio(file);
}
void GameManager::stopAllBackgroundMusic() {
    CommonAudio::sharedCommonAudio()->stopAllBackroundMusic();
}
void GameManager::stopAllEffectAudio() { CommonAudio::sharedCommonAudio()->stopEffectAudio(); }
void GameManager::goChangeAudioStatus() { CommonAudio::sharedCommonAudio()->changeAudioStatus(); }
bool GameManager::getAudioStatus() { return CommonAudio::sharedCommonAudio()->getAudioStatus(); }
void GameManager::goChangeMusicStatus() { CommonAudio::sharedCommonAudio()->changeMusicStatus(); }
bool GameManager::getMusicStatus() { return CommonAudio::sharedCommonAudio()->getMusicStatus(); }

// -- online services -----------------------------------------------------------------------

void GameManager::goShowAdmobBannerTop() {
    CommonInternet::sharedCommonInternet()->checkAndShowAdBannerTop();
}
void GameManager::goShowAdmobBannerBot() {
    CommonInternet::sharedCommonInternet()->checkAndShowAdBannerBot();
}
void GameManager::goHideAdmobBaner() { CommonInternet::sharedCommonInternet()->hideAdBanner(); }
void GameManager::goShowAdmobPopup() {
    CommonInternet::sharedCommonInternet()->checkAndShowAdPopup();
}
void GameManager::goShareFacebook() { CommonInternet::sharedCommonInternet()->shareFacebook(); }
void GameManager::goShowLeaderBroad() {
    CommonInternet::sharedCommonInternet()->showLeaderbroads();
}

void GameManager::goRate() {
    if (CommonBase::isIos()) {
        CommonInternet::sharedCommonInternet()->rate(GameConfig::get().rateLinkIos);
    } else if (CommonBase::isAndroid()) {
        CommonInternet::sharedCommonInternet()->rate(GameConfig::get().rateLinkAndroid);
    }
}

// -- screen --------------------------------------------------------------------------------

engine::Size GameManager::getVisibleSize() const {
    return engine::App::instance().getVisibleSize();
}
engine::Vec2 GameManager::getOrigin() const { return engine::App::instance().getVisibleOrigin(); }

engine::Vec2 myccp(float x, float y) {
    const engine::Vec2 origin = GameManager::sharedGameManager()->getOrigin();
    return {origin.x + x, origin.y + y};
}

engine::Vec2 myccp(const engine::Size& s) { return myccp(s.width, s.height); }

engine::Vec2 myccp(const engine::Vec2& p) { return myccp(p.x, p.y); }
