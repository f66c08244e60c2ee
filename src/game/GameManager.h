// GameManager: the one game state every screen consults, and the game's front door to
// progress, navigation, audio and the online services.
//
// Created on first use by sharedGameManager() and kept until the process ends. Its two
// rooms hold the data: session() the session fields (level to play, mode, status, scores,
// marks, starting items; game/GameSession.h), progress() the persistent progress (coins,
// unlocked levels, best scores, theme, speed level, aim; game/GameProgress.h). The state
// itself keeps the operations that join them, and forwards navigation, audio and the
// online services.
#pragma once

#include "engine/core/Types.h"
#include "game/GameProgress.h"
#include "game/GameSession.h"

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

    // -- the state's two rooms ----------------------------------------------------------
    GameSession& session() { return session_; }
    const GameSession& session() const { return session_; }
    GameProgress& progress() { return progress_; }
    const GameProgress& progress() const { return progress_; }
    // Gives the coins of the paid starting items back and forgets them.
    void refundPaidItems();
    // Raises the unlock count by one when it is below the level being played.
    void unlockLevel();
    // Cycles the theme 1 -> 2 -> 1 (0 -> 1 on the first change), then rebuilds the menu.
    void goChangeTheme();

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
    GameManager() = default;

    GameSession session_;
    GameProgress progress_;
};

// A position measured from the visible rectangle's bottom-left corner, as a scene position.
engine::Vec2 myccp(float x, float y);
engine::Vec2 myccp(const engine::Size& s);
engine::Vec2 myccp(const engine::Vec2& p);
