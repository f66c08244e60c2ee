/*
 * Joins the session fields with the stored progress and passes every other request on to the
 * audio, online and engine singletons. Scene changes go through the function slots of SceneRoutes,
 * looked up at each call, so a slot that is still unset turns the request into a no-op. The
 * session's mode and the test-play mark decide which scene a request ends at. Pausing and resuming
 * write the session status first and touch the play layer afterwards. The free myccp() helpers
 * place nodes relative to the engine's visible origin.
 */
#include "game/GameManager.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/platform/App.h"
#include "game/CodeLevel.h"
#include "game/CommonAudio.h"
#include "game/CommonBase.h"
#include "game/CommonInternet.h"
#include "game/DataWait.h"
#include "game/GameConfig.h"
#include "game/GameConstants.h"
#include "game/SceneIds.h"
#include "game/SceneRoutes.h"

namespace {

// Hands out the pointer by reference, so that sharedGameManager() can fill the slot and
// destroyInstance() can empty it.
GameManager*& instanceSlot() {
    static GameManager* manager = nullptr;
    return manager;
}

// The scene factory's operations, through the routes the app folder fills at start-up.
// Only the main menu is sure to have its data: the other screens may wait for the rest.
void runScene(int id) {
    auto run = SceneRoutes::get().runScene;
    if (!run) return;
    // thenGo() may run the scene after this function has returned, which is why the lambda copies
    // both the route and the id.
    if (id == SCENE_MAIN)
        run(id);
    else
        datawait::thenGo([run, id] { run(id); });
}

int currentSceneId() {
    auto current = SceneRoutes::get().currentSceneId;
    // Without a route the answer is the main menu, so goPause() and goResume() then change the
    // status and nothing else.
    return current ? current() : SCENE_MAIN;
}

}  // namespace

GameManager* GameManager::sharedGameManager() {
    GameManager*& slot = instanceSlot();
    // Building the manager also builds GameProgress, so the first call reads and repairs the store
    // and may add the first-run coins.
    if (!slot) slot = new GameManager();
    return slot;
}

void GameManager::destroyInstance() {
    GameManager*& slot = instanceSlot();
    // Pointers fetched earlier dangle from here on and must be fetched again. With no manager yet,
    // deleting null does nothing.
    delete slot;
    slot = nullptr;
}

void GameManager::refundPaidItems() {
    // A reference into the session, not a copy: the items may be cleared only once the sum has
    // been paid out. With prices 30 and 50 and 100 coins in store, 80 is owed and 180 is stored,
    // capped by setGold(). A second call finds no prices and adds nothing.
    const GameSession::PaidItems& paid = session_.getPaidItems();
    int owed = 0;
    for (int price : paid.prices) owed += price;
    if (owed > 0) {
        engine::log("starting items of level %i not used: %i coins given back", paid.level, owed);
        progress_.setGold(progress_.getGold() + owed);
    }
    session_.clearPaidItems();
}

void GameManager::unlockLevel() { progress_.unlockAfter(session_.getLevelPlaying()); }

void GameManager::goChangeTheme() {
    // Stored before the scene change, so that a menu built by it can already read the new theme.
    progress_.nextTheme();
    goMainMenu();
}

// -- navigation ----------------------------------------------------------------------------

// A level from a code has no map: its screens lead back to the editor after a test play,
// else to the main menu; a retry of a test play goes straight back to the field.
bool GameManager::inTestPlay() const {
    // The mark in CodeLevel counts only together with the mode, so one left over from an earlier
    // test play does not divert a classic level.
    return session_.getModeGame() == MODE_CODE && CodeLevel::instance().isTestPlay();
}
void GameManager::goMainMenu() { runScene(inTestPlay() ? SCENE_EDITOR : SCENE_MAIN); }
void GameManager::goPlay() { runScene(SCENE_PLAY); }
void GameManager::goRetry() { goPlay(); }
void GameManager::goMapLevel() {
    if (session_.getModeGame() == MODE_CODE)
        goMainMenu();
    else
        runScene(SCENE_MAP_LEVEL);
}
// A test play skips the item choice and starts on the field; a code level played outside the
// editor still gets it.
void GameManager::goChoiceItem() {
    if (inTestPlay())
        goPlay();
    else
        runScene(SCENE_CHOICE_ITEM);
}
void GameManager::goEditor() { runScene(SCENE_EDITOR); }
void GameManager::goPlayAtOnce() {
    // Calls its route directly and not through runScene(), so it does not wait for data as
    // goPlay() may.
    if (auto run = SceneRoutes::get().runSceneAtOnce) run(SCENE_PLAY);
}

void GameManager::goShowPopup(engine::Node* owner, int popupId) {
    if (auto run = SceneRoutes::get().runPopup) run(owner, popupId);
}

void GameManager::goPause(engine::Node* node) {
    // Written ahead of the checks, so the game counts as paused even when `node` is null or no
    // freeze route is set.
    session_.setGameStatus(STATUS_PAUSED);
    if (currentSceneId() != SCENE_PLAY) return;
    if (!node) return;
    if (auto freeze = SceneRoutes::get().freezePlayLayer) freeze(node);
}

void GameManager::goResume(engine::Node* node) {
    // Same order as in goPause(): the status changes in any case, the layer only when the play
    // scene is current and a node is given.
    session_.setGameStatus(STATUS_PLAYING);
    if (currentSceneId() != SCENE_PLAY) return;
    if (!node) return;
    if (auto thaw = SceneRoutes::get().thawPlayLayer) thaw(node);
}

void GameManager::goExit() { engine::App::instance().end(); }

engine::Scene* GameManager::getRuningScene() {
    if (auto create = SceneRoutes::get().createFactory) create();
    return engine::App::instance().getRunningScene();
}

void GameManager::preloadData() {
    // The returned pointer is dropped; the call is made for the creation it sets off.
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
    // On a platform that is neither of the two no link is chosen and the call does nothing.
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

// With a visible origin of (0, 90), the point (100, 50) becomes (100, 140). The origin is read at
// each call, so a kept result does not follow a later change of the visible area.
engine::Vec2 myccp(float x, float y) {
    const engine::Vec2 origin = GameManager::sharedGameManager()->getOrigin();
    return {origin.x + x, origin.y + y};
}

// Takes the size as an offset: the visible size itself gives the top-right corner of the visible
// rectangle.
engine::Vec2 myccp(const engine::Size& s) { return myccp(s.width, s.height); }

engine::Vec2 myccp(const engine::Vec2& p) { return myccp(p.x, p.y); }
