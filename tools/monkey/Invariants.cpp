#include "Invariants.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/GameManager.h"
#include "engine/Node.h"
#include "engine/Script.h"
#include "pieces/MyBall.h"
#include "play/PlayConstants.h"
#include "play/PlayScene.h"

namespace {

// Contacts push a ball a little into a wall before it bounces (design points).
constexpr float WALL_SLACK = 24.0f;
// The band is pulled in at most three 10 % nudges per check (every 0.23 s), and a slow-ball
// catch halves a velocity at once: a ball may spend a few checks outside its band. The
// envelope is the slowest band's floor and the fastest band's ceiling, widened by this.
constexpr float ENVELOPE = 2.5f;

std::string say(const char* format, double a, double b = 0, double c = 0) {
    char text[200];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

bool worldBox(engine::Node* n, float& minX, float& minY, float& maxX, float& maxY) {
    if (!n) return false;
    const engine::Size s = n->getContentSize();
    const engine::Vec2 a = n->convertToWorldSpace({0, 0}), b = n->convertToWorldSpace({s.width, s.height});
    minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x), minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
    return true;
}

int breakableBricks(engine::Node* layer) {
    int n = 0;
    if (!layer) return 0;
    for (engine::Node* c : layer->getChildren()) {
        const std::string& name = c->getName();
        if (name.find(play::WORD_BRICK) != std::string::npos && name.find(play::WORD_GREY) == std::string::npos) ++n;
    }
    return n;
}

}  // namespace

void Invariants::check(std::vector<std::string>& failures) {
    GameManager* gm = GameManager::sharedGameManager();
    if (gm->getGold() < 0) failures.push_back(say("coins below zero: %.0f", gm->getGold()));
    const int unlock = gm->getCurrentLevelUnlock();
    if (lastUnlock_ >= 0 && unlock > lastUnlock_ + 1)
        failures.push_back(say("the unlocked level rose from %.0f to %.0f at once", lastUnlock_, unlock));
    if (lastUnlock_ >= 0 && unlock < lastUnlock_)
        failures.push_back(say("the unlocked level fell from %.0f to %.0f", lastUnlock_, unlock));
    lastUnlock_ = unlock;
    const int speed = gm->getSpeedLevel();
    if (speed < 1 || speed > 4) failures.push_back(say("speed level %.0f", speed));
    checkField(failures);
}

void Invariants::checkField(std::vector<std::string>& failures) {
    PlayScene* field = PlayScene::running();
    if (!field) return;
    ++playFrames_;
    if (field->getLives() < -1 || field->getLives() > 4) failures.push_back(say("lives %.0f", field->getLives()));
    const int onField = breakableBricks(field->getBrickLayer());
    // An endless layout sliding in replaces the layer; the count follows once it is placed.
    if (field->getBrickLayer() && onField != field->getBricksLeft())
        failures.push_back(say("bricksLeft %.0f but %.0f breakable bricks on the field", field->getBricksLeft(), onField));

    float lx0, ly0, lx1, ly1, rx0, ry0, rx1, ry1, tx0, ty0, tx1, ty1;
    engine::Node* scene = field->getParent();
    const bool walls = worldBox(engine::findNodeByPath(scene, play::WALL_LEFT), lx0, ly0, lx1, ly1) &&
                       worldBox(engine::findNodeByPath(scene, play::WALL_RIGHT), rx0, ry0, rx1, ry1) &&
                       worldBox(engine::findNodeByPath(scene, play::WALL_TOP), tx0, ty0, tx1, ty1);
    const float h = GameManager::sharedGameManager()->getVisibleSize().height;
    for (const engine::RefPtr<MyBall>& ball : field->getBalls()) {
        ++ballChecks_;
        const engine::Vec2 p = ball->getParent() ? ball->getParent()->convertToWorldSpace(ball->getPosition())
                                                 : ball->getPosition();
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            failures.push_back("a ball's position is not a number");
            continue;
        }
        if (walls && p.y >= 0) {
            if (p.x < lx1 - WALL_SLACK || p.x > rx0 + WALL_SLACK || p.y > ty0 + WALL_SLACK)
                failures.push_back(say("a ball outside the walls at (%.1f, %.1f)", p.x, p.y));
        }
        if (!ball->getFlyStatus()) continue;
        const float v = ball->getVelocity().length();
        const float sf = ball->getSpeedFactor();
        const float low = h / MyBall::BASE_DIVISOR_SLOW * MyBall::BAND_LOW * sf / ENVELOPE;
        const float high = h / MyBall::BASE_DIVISOR_FAST * MyBall::BAND_HIGH * sf * ENVELOPE;
        // A ball held by the magnet or paused has no speed to check.
        if (v > 0 && (v < low || v > high))
            failures.push_back(say("a flying ball at %.0f points per second, outside %.0f..%.0f", v, low, high));
    }
}
