#include "Invariants.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Node.h"
#include "engine/input/Script.h"
#include "engine/platform/App.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "pieces/Brick.h"
#include "pieces/MyBall.h"
#include "play/PlayConstants.h"
#include "play/PlayScene.h"
#include "powerups/PowerUpConstants.h"
#include "screens/PopupParent.h"

namespace {

// Contacts push a ball a little into a wall before it bounces (design points).
constexpr float WALL_SLACK = 24.0f;
// Two corrections (0.23 s each) and a little: by then a ball out of its band must be nearer.
constexpr long BAND_GRACE_FRAMES = 30;
// A field may be without any ball only while a bomb's pause runs (then a new ball, or the
// game-over popup): longer than that, and a little, it is dead.
constexpr long DEAD_GRACE_FRAMES = static_cast<long>(powerups::BOMB_PAUSE_SECONDS * 60.0f) + 30;

std::string say(const char* format, double a, double b = 0, double c = 0) {
    char text[200];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

bool worldBox(engine::Node* n, float& minX, float& minY, float& maxX, float& maxY) {
    if (!n) return false;
    const engine::Size s = n->getContentSize();
    const engine::Vec2 a = n->convertToWorldSpace({0, 0}),
                       b = n->convertToWorldSpace({s.width, s.height});
    minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x), minY = std::min(a.y, b.y),
    maxY = std::max(a.y, b.y);
    return true;
}

bool hasPopup(const engine::Node* scene) {
    if (!scene) return false;
    for (engine::Node* c : scene->getChildren()) {
        if (dynamic_cast<PopupParent*>(c)) return true;
    }
    return false;
}

int breakableBricks(engine::Node* layer) {
    int n = 0;
    if (!layer) return 0;
    for (engine::Node* c : layer->getChildren()) {
        const pieces::BrickLook* look = pieces::lookOf(c);
        if (look && !look->grey()) ++n;
    }
    return n;
}

}  // namespace

void Invariants::check(std::vector<std::string>& failures) {
    GameManager* gm = GameManager::sharedGameManager();
    if (gm->progress().getGold() < 0)
        failures.push_back(say("coins below zero: %.0f", gm->progress().getGold()));
    const int unlock = gm->progress().getCurrentLevelUnlock();
    if (lastUnlock_ >= 0 && unlock > lastUnlock_ + 1)
        failures.push_back(
            say("the unlocked level rose from %.0f to %.0f at once", lastUnlock_, unlock));
    if (lastUnlock_ >= 0 && unlock < lastUnlock_)
        failures.push_back(say("the unlocked level fell from %.0f to %.0f", lastUnlock_, unlock));
    lastUnlock_ = unlock;
    const int speed = gm->progress().getSpeedLevel();
    if (speed < 1 || speed > 4) failures.push_back(say("speed level %.0f", speed));
    checkField(failures);
}

void Invariants::checkField(std::vector<std::string>& failures) {
    PlayScene* field = PlayScene::running();
    // The speed correction runs only while the game is playing and the frame loop steps
    // (not in the background): its clock stands still otherwise.
    const bool moving =
        engine::App::instance().isAnimating() &&
        GameManager::sharedGameManager()->session().getGameStatus() == STATUS_PLAYING;
    if (moving) ++frame_;
    if (!field) {
        outOfBand_.clear();
        escaped_.clear();
        deadFrames_ = 0;
        return;
    }
    ++playFrames_;
    checkNotDead(field, failures);
    if (field->results().getLives() < -1 || field->results().getLives() > 4)
        failures.push_back(say("lives %.0f", field->results().getLives()));
    const int onField = breakableBricks(field->bricks().layer());
    // An endless layout sliding in replaces the layer; the count follows once it is placed.
    if (field->bricks().layer() && onField != field->bricks().left())
        failures.push_back(say("bricksLeft %.0f but %.0f breakable bricks on the field",
                               field->bricks().left(), onField));

    float lx0, ly0, lx1, ly1, rx0, ry0, rx1, ry1, tx0, ty0, tx1, ty1;
    engine::Node* scene = field->getParent();
    const bool walls =
        worldBox(engine::findNodeByPath(scene, play::WALL_LEFT), lx0, ly0, lx1, ly1) &&
        worldBox(engine::findNodeByPath(scene, play::WALL_RIGHT), rx0, ry0, rx1, ry1) &&
        worldBox(engine::findNodeByPath(scene, play::WALL_TOP), tx0, ty0, tx1, ty1);
    const float h = GameManager::sharedGameManager()->getVisibleSize().height;
    // Balls gone from the field are forgotten (their addresses may come back).
    std::erase_if(outOfBand_, [&](const auto& e) {
        for (const engine::RefPtr<MyBall>& b : field->getBalls())
            if (b.get() == e.first) return false;
        return true;
    });
    for (const engine::RefPtr<MyBall>& ball : field->getBalls()) {
        ++ballChecks_;
        const engine::Vec2 p = ball->getParent()
                                   ? ball->getParent()->convertToWorldSpace(ball->getPosition())
                                   : ball->getPosition();
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            failures.push_back("a ball's position is not a number");
            continue;
        }
        if (walls && p.y >= 0) {
            if ((p.x < lx1 - WALL_SLACK || p.x > rx0 + WALL_SLACK || p.y > ty0 + WALL_SLACK) &&
                escaped_.insert(ball.get()).second) {
                ++escapes_;
                failures.push_back(say("a ball outside the walls at (%.1f, %.1f)", p.x, p.y));
            }
        }
        // A ball resting on the paddle (before a launch, after a magnet catch) has no band
        // to come back to; its next launch starts a new flight.
        if (!ball->getFlyStatus()) {
            outOfBand_.erase(ball.get());
            continue;
        }
        if (!moving) continue;
        const float v = ball->getVelocity().length();
        // A ball held still (the magnet, a pause) has no speed to check.
        if (v <= 0) {
            outOfBand_.erase(ball.get());
            continue;
        }
        float base = h / MyBall::BASE_DIVISOR_NORMAL;
        if (ball->getBallState() == BALL_FAST)
            base = h / MyBall::BASE_DIVISOR_FAST;
        else if (ball->getBallState() == BALL_SLOW)
            base = h / MyBall::BASE_DIVISOR_SLOW;
        const float low = base * MyBall::BAND_LOW * ball->getSpeedFactor();
        const float high = base * MyBall::BAND_HIGH * ball->getSpeedFactor();
        const float distance = v < low ? low - v : v > high ? v - high : 0.0f;
        if (distance == 0.0f) {
            outOfBand_.erase(ball.get());
            continue;
        }
        const OutOfBand now{frame_, distance, ball->getBallState()};
        auto [it, fresh] = outOfBand_.try_emplace(ball.get(), now);
        // Distances from the bands of two states do not compare.
        if (!fresh && it->second.state != now.state)
            it->second = now;
        else if (!fresh && frame_ - it->second.since >= BAND_GRACE_FRAMES) {
            if (distance >= it->second.distance)
                failures.push_back(say("a ball at %.0f points per second is not coming back into "
                                       "its band %.0f..%.0f",
                                       v, low, high) +
                                   say(" (state %.0f, %.0f frames out)", ball->getBallState(),
                                       double(frame_ - it->second.since)));
            it->second = now;
        }
    }
}

void Invariants::checkNotDead(PlayScene* field, std::vector<std::string>& failures) {
    // A result once given stands: a won level must not end as a game over afterwards.
    const char* result = field->results().getStats().result;
    // (A new field may come at the address of the last one: it starts "running".)
    if (field != resultField_ || std::strcmp(result, "running") == 0) {
        resultField_ = field;
        wonSeen_ = false;
    }
    if (std::strcmp(result, "win") == 0)
        wonSeen_ = true;
    else if (wonSeen_ && std::strcmp(result, "over") == 0) {
        failures.push_back("a won level ended as a game over");
        wonSeen_ = false;
    }

    // No ball in play, none resting, no popup and no change of screen under way: nothing
    // the player can do brings the field back. After the last life (lives -1) that is so at
    // once; otherwise only a bomb's pause may leave the field without a ball, counted over
    // the frames with no popup (a pause popup in between holds the bomb's clock too).
    const engine::App& app = engine::App::instance();
    if (!field->getBalls().empty() || !field->getHeldBalls().empty() || field != deadField_) {
        deadField_ = field;
        deadFrames_ = 0;
        if (!field->getBalls().empty() || !field->getHeldBalls().empty()) return;
    }
    if (hasPopup(field->getParent()) || app.isInTransition() || !app.isAnimating()) return;
    ++deadFrames_;
    if (field->results().getLives() < 0 ? deadFrames_ == 1 : deadFrames_ == DEAD_GRACE_FRAMES) {
        ++deadFields_;
        failures.push_back(
            say("the field is dead: no ball, no popup for %.0f frames (lives %.0f, status %.0f)",
                double(deadFrames_), field->results().getLives(),
                GameManager::sharedGameManager()->session().getGameStatus()));
    }
}
