// PlayResults: lives, score, the pace counts, winning and losing.
#include "play/PlayResults.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Action.h"
#include "engine/core/Scene.h"
#include "engine/platform/App.h"
#include "engine/render/Widgets.h"
#include "game/CodeLevel.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameOptions.h"
#include "game/RunCapture.h"
#include "game/SceneIds.h"
#include "game/SoundNames.h"
#include "play/BrickField.h"
#include "play/PlayConstants.h"
#include "play/PlayScene.h"
#include "screens/PopupAll.h"

using namespace play;

namespace {

int frameNow() { return static_cast<int>(engine::App::instance().getTotalFrames()); }

}  // namespace

void PlayResults::start(engine::Node* bar) {
    GameManager* gm = field_.gameManager;
    lives_ =
        GameOptions::instance().spareLives >= 0 ? GameOptions::instance().spareLives : START_LIVES;
    // The best score to beat: the level's, or the endless one.
    const bool endless = gm->session().getModeGame() == MODE_ENDLESS;
    if (gm->session().getModeGame() == MODE_CODE)
        bestScore_ = CodeLevel::instance().bestScore(CodeLevel::instance().code(),
                                                     gm->progress().getSpeedLevel());
    else
        bestScore_ = gm->progress().getScoreByLevel(endless ? ENDLESS_SCORE_LEVEL : field_.level);
    if (!bar) return;
    scoreLabel_ = dynamic_cast<engine::Label*>(bar->getChildByName(LABEL_SCORE));
    if (scoreLabel_) scoreLabel_->setString("0");
    lifeLabel_ = dynamic_cast<engine::Label*>(bar->getChildByName(LABEL_LIFE));
    if (auto* best = dynamic_cast<engine::Label*>(bar->getChildByName(LABEL_HIGHSCORE))) {
        char text[32];
        std::snprintf(text, sizeof text, "%i", bestScore_);
        best->setString(text);
    }
}

bool PlayResults::checkWin() { return field_.bricks_.cleared(); }

bool PlayResults::spendLifeOrLose() {
    // Other balls are still in play.
    if (!field_.balls.empty()) return false;
    if (lives_ == 0) {
        lives_ = -1;
        updateLife();
        return true;
    }
    --lives_;
    ++stats_.livesLost;
    updateLife();
    field_.drawBall();
    return false;
}

void PlayResults::GameWin() {
    GameManager* gm = field_.gameManager;
    gm->goPause(&field_);
    gm->session().setScore(score_);
    gm->session().setHighScore(bestScore_);
    // The classic mode keeps the best score; each mode then wins its own way.
    const int mode = gm->session().getModeGame();
    const int level = field_.level;
    if (mode == MODE_CLASSIC) {
        if (gm->progress().setScoreByLevel(level, score_))
            RunCapture::instance().bestStored(level, gm->progress().getSpeedLevel(), score_, true);
        classicWin();
    } else if (mode == MODE_CODE) {
        // A level from a code keeps its own best; its maker's win in test play marks it.
        CodeLevel& codeLevel = CodeLevel::instance();
        codeLevel.recordScore(codeLevel.code(), gm->progress().getSpeedLevel(), score_);
        if (codeLevel.isTestPlay()) codeLevel.markCleared(codeLevel.code());
        classicWin();
    } else if (mode == MODE_ENDLESS) {
        endlessWin();
    }
}

void PlayResults::classicWin() {
    GameManager* gm = field_.gameManager;
    stats_.result = "win";
    gm->session().setIsAtPlayingScene(false);
    gm->session().setIsPlaying(false);
    gm->playEffectAudio(SOUND_GAME_WIN);
    // The next level opens (a level from a code has no next one).
    if (gm->session().getModeGame() == MODE_CLASSIC) gm->unlockLevel();
    // The win popup; its stars tell how many lives the level cost.
    gm->goShowPopup(&field_, POPUP_GAME_WIN);
    if (engine::Scene* scene = field_.getScene()) {
        const std::vector<engine::Node*>& on = scene->getChildren();
        for (auto it = on.rbegin(); it != on.rend(); ++it) {
            if (auto* popup = dynamic_cast<PopupAll*>(*it)) {
                popup->showStars(starsForLivesLost(stats_.livesLost));
                break;
            }
        }
    }
    gm->goShowAdmobPopup();
}

void PlayResults::endlessWin() {
    // The next layout: the bar and a banner tell the new level while its layout slides in.
    ++field_.level;
    field_.feedback_.updateLevel();
    field_.feedback_.announceLevel();
    // The finished layer goes; the next one is made outside the physics step.
    field_.bricks_.removeLayer(field_.bricks_.left());
    field_.runAction(engine::CallFunc::create([this] { field_.setup_.preapareToLoadBrick(); }));
    field_.gameManager->goResume(&field_);
}

void PlayResults::GameOver() {
    GameManager* gm = field_.gameManager;
    stats_.result = "over";
    gm->session().setIsAtPlayingScene(false);
    gm->session().setIsPlaying(false);
    gm->goPause(&field_);
    gm->session().setScore(score_);
    gm->session().setHighScore(bestScore_);
    // By mode: the popup, or the endless best.
    const int mode = gm->session().getModeGame();
    const int stored = mode == MODE_ENDLESS ? ENDLESS_SCORE_LEVEL : field_.level;
    if ((mode == MODE_CLASSIC || mode == MODE_ENDLESS) &&
        gm->progress().setScoreByLevel(stored, score_))
        RunCapture::instance().bestStored(stored, gm->progress().getSpeedLevel(), score_, false);
    if (mode == MODE_CLASSIC) {
        classicOver();
    } else if (mode == MODE_CODE) {
        CodeLevel::instance().recordScore(CodeLevel::instance().code(),
                                          gm->progress().getSpeedLevel(), score_);
        classicOver();
    } else if (mode == MODE_ENDLESS) {
        endlessOver();
    }
    gm->goShowAdmobPopup();
}

void PlayResults::classicOver() {
    field_.gameManager->playEffectAudio(SOUND_GAME_LOSE);
    field_.gameManager->goShowPopup(&field_, POPUP_GAME_OVER);
}

void PlayResults::endlessOver() {
    // An endless game always ends with the win sound.
    field_.gameManager->playEffectAudio(SOUND_GAME_WIN);
    field_.gameManager->goShowPopup(&field_, POPUP_GAME_OVER);
}

void PlayResults::updateLife() {
    if (!lifeLabel_) return;
    char text[16];
    std::snprintf(text, sizeof text, "%i", lives_ + 1);
    lifeLabel_->setString(text);
}

void PlayResults::updateScore() {
    if (!scoreLabel_) return;
    char text[16];
    std::snprintf(text, sizeof text, "%i", score_);
    scoreLabel_->setString(text);
}

void PlayResults::countBreak(const std::string& shape) {
    ++stats_.bricksBroken[shape];
    const int now = frameNow();
    if (stats_.lastBreakFrame >= 0) {
        stats_.longestFramesBetweenBreaks =
            std::max(stats_.longestFramesBetweenBreaks, now - stats_.lastBreakFrame);
    }
    stats_.lastBreakFrame = now;
    const int left = field_.bricks_.left();
    if (left == BrickField::lastTenthOf(stats_.layoutBricks)) stats_.lastTenthFrom = now;
    if (left == 0 && stats_.lastTenthFrom >= 0) {
        stats_.framesOnLastTenth = now - stats_.lastTenthFrom;
    }
}

void PlayResults::layoutPlaced(int bricks) {
    stats_.layoutBricks = bricks;
    stats_.lastTenthFrom = -1;
    stats_.framesOnLastTenth = 0;
    if (bricks <= BrickField::lastTenthOf(bricks)) stats_.lastTenthFrom = frameNow();
}

int PlayResults::starsForLivesLost(int livesLost) {
    if (livesLost <= 0) return STARS_MAX;
    return livesLost == 1 ? STARS_MAX - 1 : 1;
}
