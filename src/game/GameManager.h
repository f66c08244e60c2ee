// GameManager: the one game state every screen consults, and the game's front door to
// progress, navigation, audio and the online services.
//
// Created on first use by sharedGameManager() and kept until the process ends. Session
// fields (level to play, mode, status, scores, marks, starting items) live here; progress
// (coins, unlocked levels, best scores, theme, speed level) lives in the persistent store
// and is on disk as soon as each operation returns. Stored values out of their range (speed
// 1..4, coins 0..GOLD_MAX, unlock count 0..LEVEL_COUNT, theme 0..THEME_COUNT) are repaired
// when the state is made, with one log line each.
#pragma once

#include <vector>

#include "engine/core/Types.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine

class GameManager {
public:
    static GameManager* sharedGameManager();
    // Drops the game state so the next sharedGameManager() builds it again from the store,
    // as a new process run would (tests).
    static void destroyInstance();
    virtual ~GameManager() = default;

    // -- session fields ------------------------------------------------------------------
    virtual int getLevelPlaying() const { return levelPlaying; }
    virtual void setLevelPlaying(int v) { levelPlaying = v; }
    virtual int getGameStatus() const { return gameStatus; }
    virtual void setGameStatus(int v) { gameStatus = v; }
    virtual int getSoLanChoi() const { return soLanChoi; }
    virtual void setSoLanChoi(int v) { soLanChoi = v; }
    virtual int getModeGame() const { return modeGame; }
    virtual void setModeGame(int v) { modeGame = v; }
    virtual int getHighScore() const { return highScore; }
    virtual void setHighScore(int v) { highScore = v; }
    virtual int getScore() const { return score; }
    virtual void setScore(int v) { score = v; }
    virtual bool getIsPopup() const { return isPopup; }
    virtual void setIsPopup(bool v) { isPopup = v; }
    virtual bool getIsPlaying() const { return isPlaying; }
    virtual void setIsPlaying(bool v) { isPlaying = v; }
    virtual bool getIsAtPlayingScene() const { return isAtPlayingScene; }
    virtual void setIsAtPlayingScene(bool v) { isAtPlayingScene = v; }
    // Item kinds bought for the next level (-1 for an empty slot); a copy.
    virtual std::vector<int> getFirstitem() const { return firstItems; }
    virtual void setFirstitem(const std::vector<int>& items) { firstItems = items; }
    // Starting items paid for and not yet applied, with the level and mode they were
    // bought for and what each cost. They outlive a play scene left before its first touch
    // (a restart from the pause popup): the item choice of the same level shows them as
    // taken, any other gives their coins back.
    struct PaidItems {
        int level = 0;
        int mode = 0;
        std::vector<int> kinds;
        std::vector<int> prices;
    };
    const PaidItems& getPaidItems() const { return paidItems; }
    void setPaidItems(const PaidItems& items) { paidItems = items; }
    // The items have been applied on the field: nothing is owed any more.
    void clearPaidItems() { paidItems = PaidItems{}; }
    // Gives the coins of the paid items back and forgets them.
    void refundPaidItems();

    // -- progress (persistent) -----------------------------------------------------------
    int getGold();
    // A negative amount is ignored: the stored coins stay as they were. More than GOLD_MAX
    // is kept as GOLD_MAX.
    void setGold(int n);
    int getSpeedLevel() const { return speedLevel; }
    void setSpeedLevel(int n);
    // Aim (KEY_AIM): on when stored as 1, or for this run when --aim asked for it.
    bool getAimOn() const { return aimOn; }
    void setAimOn(bool on);
    int getCurrentLevelUnlock();
    // Raises the unlock count by one when it is below the level being played.
    void unlockLevel();
    // Best score of `level` at the current speed level.
    int getScoreByLevel(int level);
    // Stores `newScore` only when it beats the stored best strictly; true when it did.
    bool setScoreByLevel(int level, int newScore);
    int getTheme();
    // Cycles the theme 1 -> 2 -> 1 (0 -> 1 on the first change), then rebuilds the menu.
    void goChangeTheme();
    bool canWatchAds() const { return watchAds; }
    void adsWatched() { watchAds = false; }

    // -- navigation ----------------------------------------------------------------------
    void goMainMenu();
    void goPlay();
    void goRetry();
    void goMapLevel();
    void goChoiceItem();
    void goEditor();
    // The play field with no fade in between (the editor's test play).
    void goPlayAtOnce();
    // Playing the editor's level to try it.
    bool inTestPlay() const;
    void goShowPopup(engine::Node* owner, int popupId);
    // Freezes the play layer `node`: its timers and actions, its children's, and every
    // ball's velocity. Only the status changes when the play scene is not current.
    void goPause(engine::Node* node);
    // Thaws what goPause froze; a ball resting on the paddle stays resting.
    void goResume(engine::Node* node);
    void goExit();
    engine::Scene* getRuningScene();
    // Creates the audio facade (preloading every sound) and the scene factory (atlas).
    void preloadData();

    // -- audio ---------------------------------------------------------------------------
    void playEffectAudio(const char* file);
    void playBGAudio(const char* file);
    void stopAllBackgroundMusic();
    void stopAllEffectAudio();
    void goChangeAudioStatus();
    bool getAudioStatus();
    void goChangeMusicStatus();
    bool getMusicStatus();

    // -- advertising, sharing, rating, leaderboards --------------------------------------
    void goShowAdmobBannerTop();
    void goShowAdmobBannerBot();
    void goHideAdmobBaner();
    void goShowAdmobPopup();
    void goShareFacebook();
    void goShowLeaderBroad();
    void goRate();

    // -- screen (asked from the engine at each call) ---------------------------------------
    engine::Size getVisibleSize() const;
    engine::Vec2 getOrigin() const;

private:
    GameManager();

    int levelPlaying = 1;
    int gameStatus = 0;  // set by the loading scene before use
    int soLanChoi = 0;   // set by the loading scene before use
    int modeGame = 0;    // set by the menu's mode buttons before use
    int highScore = 0;
    int score = 0;
    int speedLevel = 0;
    bool aimOn = false;
    bool isPopup = false;
    bool isPlaying = false;
    bool isAtPlayingScene = false;
    bool watchAds = true;
    std::vector<int> firstItems;
    PaidItems paidItems;
};

// A position measured from the visible rectangle's bottom-left corner, as a scene position.
engine::Vec2 myccp(float x, float y);
engine::Vec2 myccp(const engine::Size& s);
engine::Vec2 myccp(const engine::Vec2& p);
