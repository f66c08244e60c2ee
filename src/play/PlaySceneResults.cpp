// PlayScene: lives, score, winning and losing, pause and resume.
#include <cstdio>

#include "engine/core/Action.h"
#include "engine/core/Scene.h"
#include "engine/render/Widgets.h"
#include "game/CodeLevel.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/RunCapture.h"
#include "game/SceneIds.h"
#include "game/SoundNames.h"
#include "play/PlayScene.h"
#include "screens/PopupAll.h"

bool PlayScene::checkWin() { return bricks_.cleared(); }

bool PlayScene::spendLifeOrLose() {
    // Other balls are still in play.
    if (!balls.empty()) return false;
    // No spare life: the level is lost.
    if (lives == 0) {
        lives = -1;
        updateLife();
        return true;
    }
    // A spare life brings a new ball.
    --lives;
    ++stats.livesLost;
    updateLife();
    drawBall();
    return false;
}

void PlayScene::GameWin() {
    // Play stops.
    pauseGame();
    // The scores the popup shows.
    gameManager->setScore(score);
    gameManager->setHighScore(bestScore);
    // The classic mode keeps the best score; each mode then wins its own way.
    const int mode = gameManager->getModeGame();
    if (mode == MODE_CLASSIC) {
        if (gameManager->setScoreByLevel(level, score))
            RunCapture::instance().bestStored(level, gameManager->getSpeedLevel(), score, true);
        classicWin();
    } else if (mode == MODE_CODE) {
        // A level from a code keeps its own best; its maker's win in test play marks it.
        CodeLevel& codeLevel = CodeLevel::instance();
        codeLevel.recordScore(codeLevel.code(), gameManager->getSpeedLevel(), score);
        if (codeLevel.isTestPlay()) codeLevel.markCleared(codeLevel.code());
        classicWin();
    } else if (mode == MODE_ENDLESS) {
        endlessWin();
    }
}

void PlayScene::classicWin() {
    stats.result = "win";
    // Play is over in this scene.
    gameManager->setIsAtPlayingScene(false);
    gameManager->setIsPlaying(false);
    // The win sound.
    gameManager->playEffectAudio(SOUND_GAME_WIN);
    // The next level opens (a level from a code has no next one).
    if (gameManager->getModeGame() == MODE_CLASSIC) gameManager->unlockLevel();
    // The win popup; its stars tell how many lives the level cost.
    gameManager->goShowPopup(this, POPUP_GAME_WIN);
    if (engine::Scene* scene = getScene()) {
        const std::vector<engine::Node*>& on = scene->getChildren();
        for (auto it = on.rbegin(); it != on.rend(); ++it) {
            if (auto* popup = dynamic_cast<PopupAll*>(*it)) {
                popup->showStars(starsForLivesLost(stats.livesLost));
                break;
            }
        }
    }
    // An advertisement after it.
    gameManager->goShowAdmobPopup();
}

void PlayScene::endlessWin() {
    // The next layout: the bar and a banner tell the new level while its layout slides in.
    ++level;
    updateLevel();
    announceLevel();
    // The finished layer goes; the next one is made outside the physics step.
    bricks_.removeLayer(bricks_.left());
    // Built on the next frame, outside the contact callback.
    runAction(engine::CallFunc::create([this] { preapareToLoadBrick(); }));
    // Play goes on.
    resumeGame();
}

void PlayScene::GameOver() {
    stats.result = "over";
    // Play is over in this scene.
    gameManager->setIsAtPlayingScene(false);
    gameManager->setIsPlaying(false);
    // Play stops.
    pauseGame();
    // The scores the popup shows.
    gameManager->setScore(score);
    gameManager->setHighScore(bestScore);
    // By mode: the popup, or the endless best.
    const int mode = gameManager->getModeGame();
    const int stored = mode == MODE_ENDLESS ? ENDLESS_SCORE_LEVEL : level;
    if ((mode == MODE_CLASSIC || mode == MODE_ENDLESS) &&
        gameManager->setScoreByLevel(stored, score))
        RunCapture::instance().bestStored(stored, gameManager->getSpeedLevel(), score, false);
    if (mode == MODE_CLASSIC) {
        classicOver();
    } else if (mode == MODE_CODE) {
        CodeLevel::instance().recordScore(CodeLevel::instance().code(),
                                          gameManager->getSpeedLevel(), score);
        classicOver();
    } else if (mode == MODE_ENDLESS) {
        endlessOver();
    }
    // An advertisement after it.
    gameManager->goShowAdmobPopup();
}

void PlayScene::classicOver() {
    gameManager->playEffectAudio(SOUND_GAME_LOSE);
    gameManager->goShowPopup(this, POPUP_GAME_OVER);
}

void PlayScene::endlessOver() {
    // An endless game always ends with the win sound.
    gameManager->playEffectAudio(SOUND_GAME_WIN);
    gameManager->goShowPopup(this, POPUP_GAME_OVER);
}

void PlayScene::pauseGame() { gameManager->goPause(this); }

void PlayScene::resumeGame() { gameManager->goResume(this); }

void PlayScene::updateLife() {
    if (!lifeLabel) return;
    char text[16];
    std::snprintf(text, sizeof text, "%i", lives + 1);
    lifeLabel->setString(text);
}

void PlayScene::updateScore() {
    if (!scoreLabel) return;
    char text[16];
    std::snprintf(text, sizeof text, "%i", score);
    scoreLabel->setString(text);
}

void PlayScene::normalBall() {
    const std::vector<engine::RefPtr<MyBall>> inPlay = balls;
    for (const engine::RefPtr<MyBall>& ball : inPlay) ball->normalBall(1.0f);
}
