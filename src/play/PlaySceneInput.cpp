// PlayScene: paddle and ball placement, touches, the frame update and the speed check.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/platform/App.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/RunCapture.h"
#include "game/SoundNames.h"
#include "play/PlayConstants.h"
#include "play/PlayScene.h"

using namespace play;

namespace {

// A ball squeezed between the paddle and a side wall can be pushed into the wall by the
// paddle and out through it; outside the field it would fly on for ever, never lost, and the
// level could never end. A ball whose centre has gone past a wall's inner edge (a bounce
// never takes it that far) is put back against that edge, moving inward.
void keepBallsInsideTheWalls(engine::Node* rootLayout, float ox,
                             const std::vector<engine::RefPtr<MyBall>>& balls) {
    if (!rootLayout) return;
    engine::Node* right = rootLayout->getChildByName(WALL_RIGHT);
    engine::Node* left = rootLayout->getChildByName(WALL_LEFT);
    if (!right || !left) return;
    const float rightInner =
        right->getPositionX() - right->getContentSize().width * right->getScaleX() * 0.5f + ox;
    const float leftInner =
        left->getPositionX() + left->getContentSize().width * left->getScaleX() * 0.5f + ox;
    for (const engine::RefPtr<MyBall>& ball : balls) {
        engine::PhysicsBody* body = ball->getPhysicsBody();
        if (!body) continue;
        const float radius = ball->getContentSize().height * ball->getScaleY() * 0.5f;
        engine::Vec2 p = ball->getPosition();
        engine::Vec2 v = body->getVelocity();
        if (p.x > rightInner) {
            p.x = rightInner - radius;
            v.x = -std::fabs(v.x);
        } else if (p.x < leftInner) {
            p.x = leftInner + radius;
            v.x = std::fabs(v.x);
        } else {
            continue;
        }
        ball->setPosition(p);
        body->setVelocity(v);
    }
}

}  // namespace

void PlayScene::drawPaddle() {
    const engine::Size visible = GameManager::sharedGameManager()->getVisibleSize();
    Badle* made = Badle::createItemSprite(PADDLE_FRAME);
    if (!made) return;
    made->setPosition(
        myccp(engine::Vec2(visible.width * PADDLE_START_X, visible.height * PADDLE_START_Y)));
    addChild(made, Z_PADDLE);
    paddle = made;
}

void PlayScene::drawBall() {
    // The ball's look follows the level, its speed the speed setting.
    GameManager* gm = GameManager::sharedGameManager();
    const int lvl = gm->session().getLevelPlaying();
    const float factor = speedFactorOf(gm->progress().getSpeedLevel());
    MyBall* ball = MyBall::createItemSprite(lvl, factor);
    if (!ball) return;
    // On top of the paddle, centred.
    if (paddle) {
        const engine::Vec2 p = paddle->getPosition();
        const float hp = paddle->getContentSize().height * paddle->getScaleY();
        const float hb = ball->getContentSize().height * ball->getScaleY();
        ball->setPosition(p.x, p.y + hp * 0.5f + hb * 0.5f);
    }
    addChild(ball, Z_BALL);
    balls.emplace_back(ball);
    heldBalls.emplace_back(ball);
}

void PlayScene::addTouchListener() {
    engine::TouchListener listener;
    listener.swallowTouches = true;
    // Each is kept in the run first (game/RunCapture.h): a replay gives them back so.
    listener.onTouchBegan = [this](engine::Touch* t) {
        RunCapture::instance().event(RunFile::Kind::Began);
        return onTouchBegan(t);
    };
    listener.onTouchMoved = [this](engine::Touch* t) {
        if (t) RunCapture::instance().event(RunFile::Kind::Moved, t->getDelta().x);
        onTouchMoved(t);
    };
    listener.onTouchEnded = [this](engine::Touch* t) {
        RunCapture::instance().event(RunFile::Kind::Ended);
        onTouchEnded(t);
    };
    // A finger gone without an end (the keys' drag let go) launches nothing; with aim the
    // arrow then shows what a click would do.
    listener.onTouchCancelled = [this](engine::Touch*) {
        RunCapture::instance().event(RunFile::Kind::Cancelled);
        onTouchCancelled();
    };
    // On the desktop the arrows and Space drive this same listener; P presses pause.
    listener.followsKeys = true;
    listener.pauseButton = BUTTON_PAUSE;
    // The desktop's pointer moved with no button held: the paddle goes under it (a
    // pointer moving straight up or down leaves it, and the launch direction, alone).
    listener.onPointerMoved = [this](const engine::Vec2& at) {
        RunCapture::instance().event(RunFile::Kind::Pointer, at.x);
        pointerMovedTo(at.x);
    };
    engine::Node::addTouchListener(listener);
}

void PlayScene::pointerMovedTo(float x) {
    if (!paddle || x == paddle->getPositionX()) return;
    const float was = paddle->getPositionX();
    movePaddleBy(x - was);
    aim_.pointerMoved(paddle->getPositionX() - was);
}

bool PlayScene::onTouchBegan(engine::Touch*) {
    aim_.fingerDown();
    return true;
}

void PlayScene::onTouchMoved(engine::Touch* touch) {
    if (!paddle || !touch) return;
    // The finger's slide moves the paddle; its sideways travel is also the aim.
    aim_.fingerMoved(touch->getDelta().x);
    movePaddleBy(touch->getDelta().x);
}

void PlayScene::movePaddleBy(float dx) {
    if (!paddle) return;
    const float old = paddle->getPositionX();
    float now = old + dx;
    // The lower limit wins when the two cross.
    if (now > paddleMaxX) now = paddleMaxX;
    if (now < paddleMinX) now = paddleMinX;
    paddle->setPositionX(now);
    // Balls resting on the paddle go with it, and leave the way it last moved.
    if (!heldBalls.empty()) {
        aim_.paddleCarried(dx);
        for (const engine::RefPtr<MyBall>& ball : heldBalls) ball->flollowBadle(now - old);
    }
}

void PlayScene::onTouchEnded(engine::Touch*) {
    // The launch below still aims by this finger's drag.
    const float drag = aim_.fingerUp();
    if (!paddle) return;
    // One ball per release, the last one held first.
    if (!heldBalls.empty()) {
        engine::RefPtr<MyBall> ball = heldBalls.back();
        ball->setFlyStatus(true);
        ball->setLeavingPaddle(true);
        // With aim the drag decides the angle; otherwise its side and a random rise.
        if (gameManager->progress().getAimOn())
            ball->launchAimed(LaunchAim::angleOf(drag, gameManager->getVisibleSize().width));
        else
            ball->resumeFly(aim_.launchDirection());
        heldBalls.pop_back();
    }
    // The starting items, on the first release only.
    powerUps_.actionFirstItem();
    // In the bullet mode every release fires.
    if (powerUps_.bulletOn()) powerUps_.BanDan();
}

void PlayScene::update(float) {
    aim_.frame(paddle);
    feedback_.updateHints(static_cast<float>(engine::App::instance().getAnimationInterval()));
    keepBallsInsideTheWalls(rootLayout, gameManager->getOrigin().x, balls);
    const float bottom = GameManager::sharedGameManager()->getOrigin().y;
    for (size_t i = 0; i < balls.size(); ++i) {
        engine::RefPtr<MyBall> ball = balls[i];
        // Falling, it has left the paddle it was launched from.
        if (ball->getVelocity().y < 0.0f) ball->setLeavingPaddle(false);
        // Its centre has left the bottom of the screen.
        if (ball->getPositionY() < bottom) {
            gameManager->playEffectAudio(SOUND_BALL_DROP_LOSE);
            feedback_.showBallLost(ball->getPositionX());
            removeBall(ball.get());
            ball->removeFromParentAndCleanup(true);
            ++results_.stats_.ballsLost;
            if (results_.spendLifeOrLose()) results_.GameOver();
            // The next ball moved into this place; it is looked at on the next frame.
        }
    }
    RunCapture& run = RunCapture::instance();
    if (run.checkDue()) run.check(stateHash());
}

uint64_t PlayScene::stateHash() {
    engine::Scene* scene = getScene();
    engine::PhysicsWorld* world = scene ? scene->getPhysicsWorld() : nullptr;
    uint64_t h = world ? world->stateHash() : 0;
    const uint64_t more[] = {static_cast<uint64_t>(static_cast<uint32_t>(results_.getScore())),
                             static_cast<uint64_t>(static_cast<uint32_t>(results_.getLives())),
                             balls.size(), engine::randomState().draws};
    for (uint64_t v : more) h = (h ^ v) * 1099511628211ull;
    return h;
}

void PlayScene::lateUpdate(float) {
    if (GameManager::sharedGameManager()->session().getGameStatus() != STATUS_PLAYING) return;
    // A copy: the list does not change here, but stays safe if a ball ever did.
    const std::vector<engine::RefPtr<MyBall>> flying = balls;
    for (const engine::RefPtr<MyBall>& ball : flying) ball->fixSpeed();
}

void PlayScene::removeBall(MyBall* ball) {
    balls.erase(std::remove(balls.begin(), balls.end(), ball), balls.end());
    heldBalls.erase(std::remove(heldBalls.begin(), heldBalls.end(), ball), heldBalls.end());
}
