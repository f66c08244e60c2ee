// PlayScene: the hints drawn over the field (the last bricks' glow, the launch arrow).
// Pictures only: they read the field and change nothing of play.
#include <algorithm>

#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "pieces/Brick.h"
#include "pieces/Tags.h"
#include "play/LastBricksGlow.h"
#include "play/LaunchArrow.h"
#include "play/PlayConstants.h"
#include "play/PlayScene.h"

using namespace play;

void PlayScene::updateHints(float dt) {
    if (!lastBricksGlow) {
        lastBricksGlow = LastBricksGlow::create();
        addChild(lastBricksGlow, Z_BRICKS);  // added after the brick layer: drawn over it
    }
    if (!launchArrow) {
        launchArrow = LaunchArrow::create();
        addChild(launchArrow, Z_BALL);
    }
    // A ball in flight: one not resting on the paddle.
    const bool flying = balls.size() > heldBalls.size();
    lastBricksGlow->step(dt, bricks_.layer(), bricks_.left(), flying, [](engine::Node* brick) {
        return brick->getTag() == TAG_BRICK && brick->isVisible() && !pieces::isGrey(brick);
    });
    const bool aiming = gameManager->getAimOn() && !heldBalls.empty() &&
                        gameManager->getGameStatus() == STATUS_PLAYING;
    if (!aiming) {
        launchArrow->hide();
        return;
    }
    launchArrow->point(heldBalls.back()->getPosition(), aimedLaunchAngle(), 1.0f);
}
