#include "play/AutoPlayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <fstream>
#include <limits>
#include <random>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameConstants.h"
#include "app/GameManager.h"
#include "app/GameOptions.h"
#include "engine/App.h"
#include "engine/Log.h"
#include "pieces/Tags.h"
#include "play/PlayScene.h"
#include "powerups/ItemKinds.h"
#include "powerups/PowerUpConstants.h"

namespace {

// How fast the finger may slide, in design points per frame (a quick swipe).
constexpr float kMaxStep = 36.0f;
// Frames a held ball waits before the release: time to aim.
constexpr int kAimFrames = 8;
// In the bullet mode, a release every this many frames.
constexpr int kTapFrames = 15;
// A ball that has broken nothing for this long is steered off the paddle's corners.
constexpr int kStuckFrames = 8 * 60;
// Seconds ahead a falling bomb is kept clear of.
constexpr float kBombHorizon = 1.5f;
// A ball this far outside the screen box (beyond the bottom) has escaped the field.
constexpr float kEscapeMargin = 1.0f;

bool isGoodItem(int tag) {
    return itemKindName(tag)[0] != '\0' && tag != ITEM_BOMB && tag != ITEM_SHORT_BADLE;
}

// x folded back into [lo, hi] as a ball reflecting off both walls would be.
float foldInto(float x, float lo, float hi) {
    const float w = hi - lo;
    if (w <= 0.0f) return lo;
    float u = std::fmod(x - lo, 2.0f * w);
    if (u < 0.0f) u += 2.0f * w;
    if (u > w) u = 2.0f * w - u;
    return lo + u;
}

// The same, telling whether the ball arrives moving the other way (an odd number of walls).
float foldInto(float x, float lo, float hi, bool* mirrored) {
    const float w = hi - lo;
    *mirrored = false;
    if (w <= 0.0f) return lo;
    float u = std::fmod(x - lo, 2.0f * w);
    if (u < 0.0f) u += 2.0f * w;
    if (u > w) {
        *mirrored = true;
        u = 2.0f * w - u;
    }
    return lo + u;
}

constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
// Corners are only aimed with up to this lean of the contact normal (the corner is met
// reliably), and balls are not sent flatter than this from the vertical.
constexpr float kMaxLean = 35.0f * kDegree;
constexpr float kMaxLeave = 60.0f * kDegree;
// Below this lean the ball would have to meet the corner's very tip: the flat top serves.
constexpr float kMinLean = 8.0f * kDegree;

// Where a ball of radius r moving from `from` along `dir` (unit) first touches the box,
// as a distance along dir, or infinity when it misses.
float entryDistance(const engine::Vec2& from, const engine::Vec2& dir, const engine::Rect& box, float r) {
    const float lo[2] = {box.origin.x - r, box.origin.y - r};
    const float hi[2] = {box.origin.x + box.size.width + r, box.origin.y + box.size.height + r};
    const float o[2] = {from.x, from.y};
    const float d[2] = {dir.x, dir.y};
    float tMin = 0.0f, tMax = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 2; ++i) {
        if (std::fabs(d[i]) < 1e-6f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return std::numeric_limits<float>::infinity();
            continue;
        }
        float t1 = (lo[i] - o[i]) / d[i], t2 = (hi[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
        if (tMin > tMax) return std::numeric_limits<float>::infinity();
    }
    return tMin;
}

struct BrickBox {
    engine::Rect box;
    engine::Vec2 centre;
    bool breakable;
};

// What a ball leaving `from` along `dir` meets first within `reach`: 1 a breakable brick,
// -1 a grey one, 0 nothing.
int firstMet(const std::vector<BrickBox>& bricks, const engine::Vec2& from, const engine::Vec2& dir, float r,
             float reach) {
    float best = reach;
    int met = 0;
    for (const BrickBox& b : bricks) {
        const float t = entryDistance(from, dir, b.box, r);
        if (t < best) {
            best = t;
            met = b.breakable ? 1 : -1;
        }
    }
    return met;
}

// True when a ball leaving `from` at `angle` (from the vertical) meets a breakable brick
// before any grey one, straight or after one bounce off a side wall (its centre turns at
// `lo` or `hi`).
bool shotBreaks(const std::vector<BrickBox>& bricks, const engine::Vec2& from, float angle, float r, float lo,
                float hi) {
    const engine::Vec2 dir(std::sin(angle), std::cos(angle));
    const float inf = std::numeric_limits<float>::infinity();
    const float wallX = dir.x > 0.0f ? hi : lo;
    const float toWall = std::fabs(dir.x) > 1e-4f ? (wallX - from.x) / dir.x : inf;
    const int straight = firstMet(bricks, from, dir, r, toWall);
    if (straight != 0 || !std::isfinite(toWall)) return straight > 0;
    const engine::Vec2 turn = from + dir * toWall;
    return firstMet(bricks, turn, engine::Vec2(-dir.x, dir.y), r, inf) > 0;
}

}  // namespace

AutoPlayer& AutoPlayer::instance() {
    static AutoPlayer player;
    return player;
}

namespace {
bool reportHookAdded = false;  // the shutdown report, once per run
}  // namespace

void AutoPlayer::attachIfWanted(PlayScene*) {
    const GameOptions& options = GameOptions::instance();
    if (!options.autoplay && options.reportFile.empty()) return;
    if (!reportHookAdded) {
        reportHookAdded = true;
        // A run stopped by --max-frames (or closed, or a replayed record ending with its
        // quit) reports the level as it stands.
        engine::App::instance().addShutdownHook([] {
            AutoPlayer& player = instance();
            const std::string& file = GameOptions::instance().reportFile;
            if (player.reported || file.empty()) return;
            PlayScene* scene = PlayScene::running();
            player.reported = player.writeReport(file, scene, scene ? scene->getStats().result : "running");
        });
    }
    // Without --autoplay (a script replaying a record) the report is all there is to do.
    if (!options.autoplay) return;
    AutoPlayer& self = instance();
    if (self.hookId >= 0) return;
    self.rng.seed(static_cast<std::mt19937::result_type>(engine::App::instance().options().seed));
    self.hookId = engine::App::instance().addFrameHook([] { instance().frame(); });
}

void AutoPlayer::reset() {
    if (hookId >= 0) engine::App::instance().removeFrameHook(hookId);
    *this = AutoPlayer();
    reportHookAdded = false;
}

void AutoPlayer::frame() {
    PlayScene* scene = PlayScene::running();
    if (!scene) return;
    if (scene != lastScene) {
        // A new play scene: the finger of the old one is gone with it.
        lastScene = scene;
        fingerDown = false;
        heldFrames = 0;
        tapFrames = 0;
        lastBroken = 0;
        lastBreakFrame = static_cast<int>(engine::App::instance().getTotalFrames());
    }
    checkEscapes(*scene);

    const GameOptions& options = GameOptions::instance();
    engine::App& app = engine::App::instance();
    const std::string result = scene->getStats().result;
    if (!reported && !options.reportFile.empty()) {
        if (result != "running") {
            reported = writeReport(options.reportFile, scene, result.c_str());
            app.end();
            return;
        }
    }
    if (result != "running") return;
    if (GameManager::sharedGameManager()->getGameStatus() != STATUS_PLAYING) return;
    if (!scene->getPaddle()) {
        // The paddle is gone for a while after a bomb: the finger waits.
        if (fingerDown) touchUp();
        return;
    }
    target = chooseTarget(*scene);
    drive(*scene, target);
}

float AutoPlayer::chooseTarget(PlayScene& scene) {
    Badle* paddle = scene.getPaddle();
    const engine::Vec2 p = paddle->getPosition();
    const float half = paddle->getContentSize().width * paddle->getScaleX() * 0.5f;
    const float paddleTop = p.y + paddle->getContentSize().height * paddle->getScaleY() * 0.5f;
    const float left = scene.getPaddleMinX() - half;   // inner edges of the side walls
    const float right = scene.getPaddleMaxX() + half;
    const float height = GameManager::sharedGameManager()->getVisibleSize().height;

    // 1. The ball that reaches the paddle's line first, and where.
    float ballTime = std::numeric_limits<float>::infinity();
    float ballX = p.x;
    float ballRadius = 0.0f;
    engine::Vec2 ballAt, ballV;
    const MyBall* lowest = nullptr;
    for (const engine::RefPtr<MyBall>& ball : scene.getBalls()) {
        if (!ball->getFlyStatus()) continue;
        const float r = ball->getContentSize().height * ball->getScaleY() * 0.5f;
        const engine::Vec2 b = ball->getPosition();
        const engine::Vec2 v = ball->getVelocity();
        if (!lowest || b.y < lowest->getPositionY()) lowest = ball.get();
        const float line = paddleTop + r;
        if (v.y >= 0.0f || b.y < line - r) continue;
        const float t = (b.y - line) / -v.y;
        if (t < ballTime) {
            ballTime = t;
            ballX = foldInto(b.x + v.x * t, left + r, right - r);
            ballRadius = r;
            ballAt = b;
            ballV = v;
        }
    }

    // 2. The lowest good item still above the paddle.
    const float fallSpeed = height / powerups::ITEM_FALL_SECONDS;
    float itemTime = std::numeric_limits<float>::infinity();
    float itemX = p.x;
    for (engine::Node* child : scene.getChildren()) {
        if (!isGoodItem(child->getTag()) || child->getPositionY() < paddleTop - 4.0f) continue;
        const float t = std::max(0.0f, child->getPositionY() - paddleTop) / fallSpeed;
        if (t < itemTime) {
            itemTime = t;
            itemX = child->getPositionX();
        }
    }

    // 3. Ball first; an item only when there is time to fetch it and still meet the ball,
    //    counting on half the finger's speed and a quarter second to spare (a brick can
    //    still send the ball down sooner).
    const float speed = kMaxStep * 60.0f * 0.5f;
    float goal = p.x;
    bool forBall = false;
    if (std::isfinite(ballTime)) {
        const bool itemFirst = std::isfinite(itemTime) && itemTime < ballTime &&
                               std::fabs(itemX - p.x) / speed <= itemTime &&
                               std::fabs(ballX - itemX) / speed + 0.25f <= ballTime - itemTime;
        goal = itemFirst ? itemX : ballX;
        forBall = !itemFirst;
    } else if (std::isfinite(itemTime)) {
        goal = itemX;
    } else if (lowest) {
        goal = lowest->getPositionX();
    }

    // 4. Where the ball meets the paddle. The flat top mirrors the bounce; a corner turns
    //    it: a ball arriving at the angle b (from the vertical, positive to the right) off
    //    a corner whose contact normal leans by f leaves at b + 2f. Only the corner the ball
    //    moves toward can be met, so a corner sends it back the other way. Near-vertical
    //    balls are always sent off at 35 to 55 degrees (straight up and down is how a ball
    //    gets caught for ever between grey rows); after a while without a break, most
    //    bounces turn the ball round at 30 to 60 degrees. Random draws are renewed at each
    //    paddle hit.
    const int paddleHits = scene.getStats().hits.count("paddle") ? scene.getStats().hits.at("paddle") : 0;
    if (paddleHits != lastPaddleHits || !aimDrawn) {
        lastPaddleHits = paddleHits;
        aimDrawn = true;
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        draw[0] = unit(rng);
        draw[1] = unit(rng);
        draw[2] = unit(rng);
        shotChosen = false;
    }
    if (forBall) {
        const int quiet = static_cast<int>(engine::App::instance().getTotalFrames()) - lastBreakFrame;
        bool mirrored = false;
        foldInto(ballAt.x + ballV.x * ballTime, left + ballRadius, right - ballRadius, &mirrored);
        const float arrivingVx = mirrored ? -ballV.x : ballV.x;
        const float b = std::atan2(arrivingVx, -ballV.y);
        float leave = 0.0f;  // 0: the flat top
        if (!shotChosen && ballTime < 0.5f) {
            shotChosen = true;
            shotLeave = chooseShot(scene, engine::Vec2(ballX, paddleTop + ballRadius), ballRadius, b);
        }
        if (shotChosen && !std::isnan(shotLeave)) {
            leave = shotLeave;
        } else if (std::fabs(b) < 25.0f * kDegree) {
            leave = (b <= 0.0f ? 1.0f : -1.0f) * (35.0f + 20.0f * draw[0]) * kDegree;
        } else if (quiet > kStuckFrames && draw[1] < 0.6f) {
            leave = (b < 0.0f ? 1.0f : -1.0f) * (30.0f + 30.0f * draw[0]) * kDegree;
        }
        goal = ballX - (draw[2] - 0.5f) * 1.2f * half * 0.8f;  // the flat top
        const float f = (leave - b) * 0.5f;
        if (leave != 0.0f && std::fabs(f) <= kMaxLean && std::fabs(f) >= kMinLean) {
            // Where the ball's centre is when it touches the corner, and the paddle under it;
            // a corner the paddle cannot reach (by a wall) leaves the flat top.
            const float contactY = paddleTop + ballRadius * std::cos(f);
            const float t = (ballAt.y - contactY) / -ballV.y;
            const float cx = foldInto(ballAt.x + ballV.x * t, left + ballRadius, right - ballRadius);
            const float cornerGoal = cx - ballRadius * std::sin(f) - (f > 0.0f ? half : -half);
            // It must be reached a few frames early: a corner met late is met from the side.
            const float reach = kMaxStep * std::max(0.0f, ballTime * 60.0f - 3.0f);
            if (cornerGoal >= scene.getPaddleMinX() && cornerGoal <= scene.getPaddleMaxX() &&
                std::fabs(cornerGoal - p.x) <= reach) {
                goal = cornerGoal;
            }
        }
    } else if (!std::isfinite(ballTime) && !scene.getHeldBalls().empty() && !std::isfinite(itemTime)) {
        // A held ball: drift to a random spot, so the launch leans to a side.
        goal = (left + right) * 0.5f + (draw[2] - 0.5f) * (right - left) * 0.4f;
    }

    // 5. Never leave a slot narrower than a ball between the paddle and a wall under a
    //    falling ball: a ball wedged there is squeezed out through the wall.
    if (forBall) {
        const float slot = 2.0f * ballRadius + 4.0f;
        const float gapRight = right - (goal + half);
        const float gapLeft = (goal - half) - left;
        if (gapRight > 0.0f && gapRight < slot && ballX > right - slot - 2.0f * half) goal = right - half;
        if (gapLeft > 0.0f && gapLeft < slot && ballX < left + slot + 2.0f * half) goal = left + half;
    }

    // 6. Keep clear of a bomb that is about to reach the paddle's line.
    for (engine::Node* child : scene.getChildren()) {
        if (child->getTag() != ITEM_BOMB) continue;
        const float t = (child->getPositionY() - paddleTop) / fallSpeed;
        const float paddleBottom = p.y - (paddleTop - p.y);
        if (child->getPositionY() < paddleBottom - 40.0f || t > kBombHorizon) continue;
        const float clear = half + child->getContentSize().width * child->getScaleX() * 0.5f + 10.0f;
        const float bx = child->getPositionX();
        if (std::fabs(goal - bx) < clear) {
            float a = bx - clear, b = bx + clear;
            const bool aOk = a >= scene.getPaddleMinX(), bOk = b <= scene.getPaddleMaxX();
            if (aOk && bOk) goal = std::fabs(goal - a) < std::fabs(goal - b) ? a : b;
            else goal = aOk ? a : b;
        }
    }
    return std::clamp(goal, scene.getPaddleMinX(), std::max(scene.getPaddleMinX(), scene.getPaddleMaxX()));
}

float AutoPlayer::chooseShot(PlayScene& scene, const engine::Vec2& from, float r, float arriving) const {
    const Badle* paddle = scene.getPaddle();
    const float paddleHalf = paddle->getContentSize().width * paddle->getScaleX() * 0.5f;
    // The bricks as boxes in the field.
    std::vector<BrickBox> bricks;
    if (engine::Node* layer = scene.getBrickLayer()) {
        for (engine::Node* brick : layer->getChildren()) {
            if (brick->getTag() != TAG_BRICK) continue;
            const engine::Rect box = brick->getWorldBoundingBox();
            bricks.push_back({box, engine::Vec2(box.origin.x + box.size.width * 0.5f,
                                                 box.origin.y + box.size.height * 0.5f),
                              !PlayScene::isStr2ExistInStr1(brick->getName().c_str(), "grey")});
        }
    }
    const float nothing = std::numeric_limits<float>::quiet_NaN();
    if (bricks.empty()) return nothing;
    // The plain mirror bounce, when it already breaks something.
    const float left = scene.getPaddleMinX() - paddleHalf + r;
    const float right = scene.getPaddleMaxX() + paddleHalf - r;
    if (std::fabs(arriving) >= 20.0f * kDegree && shotBreaks(bricks, from, arriving, r, left, right)) return 0.0f;
    // Otherwise the smallest turn a corner can give that reaches a breakable brick in a
    // straight line. A corner turns the ball against its sideways motion: leaving at
    // arriving + 2 x lean, the lean opposite to it.
    float best = nothing;
    float bestTurn = std::numeric_limits<float>::infinity();
    for (const BrickBox& aimAt : bricks) {
        if (!aimAt.breakable) continue;
        // Straight at it, or at its mirror images behind the side walls.
        const float xs[3] = {aimAt.centre.x, 2.0f * left - aimAt.centre.x, 2.0f * right - aimAt.centre.x};
        for (float x : xs) {
            const float leave = std::atan2(x - from.x, aimAt.centre.y - from.y);
            if (std::fabs(leave) > kMaxLeave || std::fabs(leave) < 15.0f * kDegree) continue;
            const float turn = leave - arriving;
            const bool reachable = arriving <= 0.0f ? turn > 0.0f : turn < 0.0f;
            if (!reachable || std::fabs(turn) > 2.0f * kMaxLean || std::fabs(turn) < 2.0f * kMinLean ||
                std::fabs(turn) >= bestTurn) {
                continue;
            }
            if (!shotBreaks(bricks, from, leave, r, left, right)) continue;
            best = leave;
            bestTurn = std::fabs(turn);
        }
    }
    return best;
}

void AutoPlayer::drive(PlayScene& scene, float targetX) {
    Badle* paddle = scene.getPaddle();
    const engine::Vec2 p = paddle->getPosition();
    if (!fingerDown) {
        touchDown(p);
        return;
    }
    // Slide toward the target, but never through a ball level with the paddle: a paddle
    // put down over a ball beside a wall squeezes it out through the wall.
    float dx = std::clamp(targetX - p.x, -kMaxStep, kMaxStep);
    const float half = paddle->getContentSize().width * paddle->getScaleX() * 0.5f;
    const float halfHeight = paddle->getContentSize().height * paddle->getScaleY() * 0.5f;
    for (const engine::RefPtr<MyBall>& ball : scene.getBalls()) {
        const float r = ball->getContentSize().height * ball->getScaleY() * 0.5f;
        const engine::Vec2 b = ball->getPosition();
        if (std::fabs(b.y - p.y) > halfHeight + r) continue;
        const float gap = std::fabs(b.x - p.x) - half - r;  // free room between them
        if (gap < 0.0f) continue;                            // already on the paddle
        if (dx > 0.0f && b.x > p.x) dx = std::min(dx, std::max(0.0f, gap - 1.0f));
        if (dx < 0.0f && b.x < p.x) dx = std::max(dx, -std::max(0.0f, gap - 1.0f));
    }
    if (std::fabs(dx) > 0.01f) touchMove(engine::Vec2(finger.x + dx, finger.y));

    // Launch a held ball after a short aim; tap for bullets.
    ++tapFrames;
    heldFrames = scene.getHeldBalls().empty() ? 0 : heldFrames + 1;
    const bool launch = heldFrames > kAimFrames;
    const bool fire = scene.getBulletOn() && tapFrames > kTapFrames;
    if (launch || fire) {
        // Never straight up: a ball with no sideways speed can bounce between two grey
        // bricks for ever. A last small slide toward the middle gives the launch its side.
        if (!scene.getHeldBalls().empty() && !movedSinceDown) {
            const float middle = (scene.getPaddleMinX() + scene.getPaddleMaxX()) * 0.5f;
            touchMove(engine::Vec2(finger.x + (p.x < middle ? 2.0f : -2.0f), finger.y));
        }
        touchUp();
        heldFrames = 0;
        tapFrames = 0;
    }
}

void AutoPlayer::checkEscapes(PlayScene& scene) {
    GameManager* gm = GameManager::sharedGameManager();
    const engine::Vec2 o = gm->getOrigin();
    const engine::Size s = gm->getVisibleSize();
    for (const engine::RefPtr<MyBall>& ball : scene.getBalls()) {
        const engine::Vec2 b = ball->getPosition();
        const bool out = b.x < o.x - kEscapeMargin || b.x > o.x + s.width + kEscapeMargin ||
                         b.y > o.y + s.height + kEscapeMargin;
        if (out && escaped.insert(ball.get()).second) {
            ++ballsEscaped;
            engine::log("autoplay: a ball left the field at (%.1f, %.1f)", b.x, b.y);
        }
    }
    // Bricks broken since the last frame reset the quiet time.
    int broken = 0;
    for (const auto& [kind, count] : scene.getStats().bricksBroken) broken += count;
    if (broken != lastBroken) {
        lastBroken = broken;
        lastBreakFrame = static_cast<int>(engine::App::instance().getTotalFrames());
    }
}

void AutoPlayer::touchDown(const engine::Vec2& design) {
    finger = design;
    fingerDown = true;
    movedSinceDown = false;
    engine::App::instance().injectTouchDown(engine::App::instance().designToFrame(design));
}

void AutoPlayer::touchMove(const engine::Vec2& design) {
    movedSinceDown = movedSinceDown || design.x != finger.x;
    finger = design;
    engine::App::instance().injectTouchMove(engine::App::instance().designToFrame(design));
}

void AutoPlayer::touchUp() {
    fingerDown = false;
    engine::App::instance().injectTouchUp(engine::App::instance().designToFrame(finger));
}

bool AutoPlayer::writeReport(const std::string& file, PlayScene* scene, const char* result) {
    if (!scene) return false;
    const PlayScene::Stats& stats = scene->getStats();
    nlohmann::json report;
    report["mode"] = GameManager::sharedGameManager()->getModeGame() == MODE_ENDLESS ? "endless" : "classic";
    report["level"] = scene->getLevel();
    report["result"] = result;
    report["score"] = scene->getScore();
    report["frames"] = engine::App::instance().getTotalFrames();
    report["bricksLeft"] = scene->getBricksLeft();
    report["lives"] = scene->getLives();
    report["ballsLost"] = stats.ballsLost;
    report["ballsEscaped"] = ballsEscaped;
    report["bricksBroken"] = nlohmann::json::object();
    for (const auto& [k, n] : stats.bricksBroken) report["bricksBroken"][k] = n;
    report["hits"] = nlohmann::json::object();
    for (const auto& [k, n] : stats.hits) report["hits"][k] = n;
    report["itemsDropped"] = nlohmann::json::object();
    for (const auto& [k, n] : stats.itemsDropped) report["itemsDropped"][k] = n;
    report["itemsCaught"] = nlohmann::json::object();
    for (const auto& [k, n] : stats.itemsCaught) report["itemsCaught"][k] = n;
    std::ofstream out(file);
    if (!out) {
        engine::log("%s: cannot write the report", file.c_str());
        return false;
    }
    out << report.dump(2) << "\n";
    return static_cast<bool>(out);
}
