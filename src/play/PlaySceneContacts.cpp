// PlayScene: the contact dispatch, brick damage and the paddle's contacts.
#include <algorithm>
#include <cstdio>

#include "engine/core/Action.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "engine/render/Particles.h"
#include "game/GameManager.h"
#include "game/SoundNames.h"
#include "pieces/Brick.h"
#include "pieces/Tags.h"
#include "play/PlayConstants.h"
#include "play/PlayScene.h"
#include "powerups/ItemKinds.h"
#include "powerups/PowerUpConstants.h"

using namespace play;
using namespace powerups;

namespace {

std::string pieceKindName(int tag, engine::Node* node) {
    switch (tag) {
        case TAG_WALL:
            return "wall";
        case TAG_TOP_WALL:
            return "topwall";
        case TAG_BRICK:
            return pieces::isGrey(node) ? "greybrick" : "brick";
        case TAG_BALL:
            return "ball";
        case TAG_PADDLE:
            return "paddle";
        case TAG_BULLET:
            return "bullet";
        case TAG_SHIELD:
            return "shield";
        default: {
            const char* item = itemKindName(tag);
            return *item ? "item" : "other";
        }
    }
}

}  // namespace

void PlayScene::addContactListener() {
    // The listener lives as long as this layer is not cleaned up. The world belongs to the
    // scene, which is only known once the layer is in it: install on the first frame that
    // has one, or at once when a scene already holds the layer.
    engine::Scene* scene = getScene();
    if (scene && scene->getPhysicsWorld()) {
        scene->getPhysicsWorld()->addContactBeginListener(
            this, [this](engine::PhysicsContact& c) { return onContactBegin(c); });
        return;
    }
    runAction(engine::CallFunc::create([this] { addContactListener(); }));
}

bool PlayScene::onContactBegin(engine::PhysicsContact& contact) {
    engine::Node* a = contact.getNodeA();
    engine::Node* b = contact.getNodeB();
    if (!a || !b) return false;
    const int tagA = a->getTag();
    const int tagB = b->getTag();
    // Each side by its own tag, A first. A node removed by the first handler
    // (a bullet, a shield piece, a broken brick) is still valid until the frame ends.
    engine::Node* selves[2] = {a, b};
    engine::Node* others[2] = {b, a};
    const int selfTags[2] = {tagA, tagB};
    const int otherTags[2] = {tagB, tagA};
    for (int i = 0; i < 2; ++i) {
        engine::Node* self = selves[i];
        engine::Node* other = others[i];
        switch (selfTags[i]) {
            case TAG_TOP_WALL:
                if (otherTags[i] == TAG_BULLET) other->removeFromParentAndCleanup(true);
                break;
            case TAG_BALL:
                if (auto* ball = dynamic_cast<MyBall*>(self))
                    BallColision(otherTags[i], other, ball);
                break;
            case TAG_PADDLE:
                BadleColision(otherTags[i], other);
                break;
            case TAG_BULLET:
                if (otherTags[i] == TAG_BRICK) {
                    if (!pieces::isGrey(other) && other->getParent() != nullptr) {
                        breakingBrick(other, BREAK_STRONG);
                    }
                    self->removeFromParentAndCleanup(true);
                }
                break;
            case TAG_SHIELD:
                if (otherTags[i] == TAG_BALL) self->removeFromParentAndCleanup(true);
                break;
            default:
                break;
        }
    }
    return true;
}

void PlayScene::BallColision(const int& tag, engine::Node* other, MyBall* ball) {
    ++results_.stats_.hits[pieceKindName(tag, other)];
    // Whatever it meets after its launch, the ball has left the paddle.
    if (tag == TAG_WALL || tag == TAG_TOP_WALL || tag == TAG_BRICK || tag == TAG_SHIELD)
        ball->setLeavingPaddle(false);
    const bool aim = gameManager->progress().getAimOn();
    switch (tag) {
        case TAG_WALL:
            ball->fixVelocityY();
            gameManager->playEffectAudio(SOUND_WALL);
            break;
        case TAG_TOP_WALL:
            gameManager->playEffectAudio(SOUND_WALL);
            break;
        case TAG_BRICK:
            BallAndBrick(other, ball);
            break;
        case TAG_PADDLE:
            if (aim && aim_.sendOffPaddle(other, ball)) {
                // The paddle has set the angle: no minimum sideways speed added.
            } else {
                ball->fixVelocityX();
            }
            gameManager->playEffectAudio(SOUND_PAD);
            break;
        default:
            break;
    }
    // With aim no bounce leaves a ball skimming flat across the field (balls, items and
    // bullets are passed through, not bounced off).
    const bool bounced = tag == TAG_WALL || tag == TAG_TOP_WALL || tag == TAG_BRICK ||
                         tag == TAG_PADDLE || tag == TAG_SHIELD;
    if (aim && bounced) ball->keepOffTheHorizontal();
}

void PlayScene::BallAndBrick(engine::Node* brick, MyBall* ball) {
    // A brick broken earlier in this step (by another ball or a bullet) is gone.
    if (!brick->getParent()) return;
    // Grey bricks only shrug.
    if (pieces::isGrey(brick)) {
        gameManager->playEffectAudio(SOUND_WALL);
        feedback_.nodePlasticEffect(brick);
        return;
    }
    if (ball->getBallState() == BALL_BIG) {
        // A strong ball breaks any breakable brick at once.
        breakingBrick(brick, BREAK_STRONG);
    } else if (BrickDownLevel(brick)) {
        // A brick stepped down: the sound and the springy pulse.
        gameManager->playEffectAudio(SOUND_BRICK);
        feedback_.nodePlasticEffect(brick);
    } else {
        breakingBrick(brick, BREAK_NORMAL);
    }
    results_.updateScore();
}

bool PlayScene::BrickDownLevel(engine::Node* brick) {
    // On its last hit the brick breaks; otherwise it loses one, for fewer points.
    if (!BrickField::stepDown(brick)) {
        results_.score_ += POINTS_BRICK_BREAK;
        return false;
    }
    results_.score_ += POINTS_BRICK_DOWN;
    return true;
}

void PlayScene::BadleColision(const int& tag, engine::Node* other) {
    if (tag == TAG_BALL) {
        if (auto* ball = dynamic_cast<MyBall*>(other)) BadleAndBall(ball);
        results_.updateScore();
        return;
    }
    // A kind's catch: its sound, its effect (on the next frame when it adds bodies), its
    // points; a falling item is then gone.
    if (const powerups::ItemKindRow* row = powerups::findItemKind(tag)) {
        gameManager->playEffectAudio(row->sound);
        if (row->deferred) {
            auto* const effect = row->effect;
            runAction(engine::CallFunc::create([this, effect] { effect(powerUps_); }));
        } else {
            row->effect(powerUps_);
        }
        results_.score_ += row->points;
        if (other) {
            ++results_.stats_.itemsCaught[row->name];
            other->removeFromParentAndCleanup(true);
        }
    }
    results_.updateScore();
}

void PlayScene::BadleAndBall(MyBall* ball) {
    // Only a magnet paddle holds a ball, and only one coming down onto it: not a ball
    // still rising from its launch that the paddle has grown under.
    if (!powerUps_.magnetOn()) return;
    if (ball->isLeavingPaddle() && ball->getVelocity().y >= 0.0f) return;
    // The ball stops and rests on the paddle.
    ball->pauseFly();
    ball->setFlyStatus(false);
    // It joins the held balls once.
    if (std::find(heldBalls.begin(), heldBalls.end(), ball) == heldBalls.end()) {
        heldBalls.emplace_back(ball);
    }
}

void PlayScene::breakingBrick(engine::Node* brick, int n) {
    if (!brick) return;
    const pieces::BrickLook* look = pieces::lookOf(brick);
    gameManager->playEffectAudio(SOUND_BRICK);
    bricks_.broken();
    results_.countBreak(look ? look->shape : "other");
    engine::Node* layer = brick->getParent() ? brick->getParent() : bricks_.layer();
    const engine::Vec2 p =
        layer ? layer->convertToWorldSpace(brick->getPosition()) : brick->getPosition();
    if (engine::ParticleSystem* effect = feedback_.createEffectWithId(EFFECT_BRICK_BREAK)) {
        effect->setPosition(p);
        // A finished burst leaves the field: an endless game breaks bricks for hours.
        effect->setAutoRemoveOnFinish(true);
        // The debris is the brick's own colour (the node's colour tints the shards).
        effect->setColor(PlayFeedback::brickTint(look ? look->colour : ""));
        addChild(effect, Z_BREAK_EFFECT);
    }
    // A ball's break (100 passed) earned its points; big balls and bullets earn none.
    if (n == BREAK_NORMAL) feedback_.showPoints(p, POINTS_BRICK_BREAK);
    // The roll makes a body: it waits for the next frame, outside the contact callback.
    runAction(engine::CallFunc::create([this, p] { powerUps_.randomItem(p); }));
    brick->removeFromParentAndCleanup(true);
    // The last breakable brick wins the level.
    if (results_.checkWin()) results_.GameWin();
}
