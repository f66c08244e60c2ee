#include "play/AutoPlayer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <numbers>
#include <random>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/App.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameOptions.h"
#include "pieces/Brick.h"
#include "pieces/Tags.h"
#include "play/AutoAim.h"
#include "play/PlayConstants.h"
#include "play/PlayScene.h"
#include "powerups/ItemKinds.h"
#include "powerups/PowerUpConstants.h"

using namespace autoaim;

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
    const powerups::ItemKindRow* row = powerups::findItemKind(tag);
    return row && row->autoplayWants;
}

// With aim: the angle to send a ball off at, for the leave the corner play chose (0: the
// mirror bounce, which aim would otherwise send straight up). Kept between 22 degrees from
// the vertical (a nearly upright ball can bounce between grey rows for ever) and 55 (the
// paddle's very edge is missed by a ball a frame late).
float aimLeave(float leave, float arriving, float sideDraw) {
    float a = leave != 0.0f ? leave : arriving;
    const float side =
        std::fabs(a) > 1e-3f ? (a > 0.0f ? 1.0f : -1.0f) : (sideDraw < 0.5f ? -1.0f : 1.0f);
    return side * std::clamp(std::fabs(a), 22.0f * kDegree, 55.0f * kDegree);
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
            player.reported = player.writeReport(
                file, scene, scene ? scene->results().getStats().result : "running");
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
        seenX.clear();
    }
    checkEscapes(*scene);

    const GameOptions& options = GameOptions::instance();
    engine::App& app = engine::App::instance();
    const std::string result = scene->results().getStats().result;
    if (!reported && !options.reportFile.empty()) {
        if (result != "running") {
            reported = writeReport(options.reportFile, scene, result.c_str());
            app.end();
            return;
        }
    }
    if (result != "running") return;
    if (GameManager::sharedGameManager()->session().getGameStatus() != STATUS_PLAYING) return;
    if (!scene->getPaddle()) {
        // The paddle is gone for a while after a bomb: the finger waits.
        if (fingerDown) touchUp();
        return;
    }
    if (options.autoplaySimple) {
        simpleFrame(*scene);
        return;
    }
    target = chooseTarget(*scene);
    drive(*scene, target);
}

float AutoPlayer::chooseTarget(PlayScene& scene) {
    const PaddleView view = lookAtPaddle(scene);
    const Arrival ball = firstBallToArrive(scene, view);
    const Arrival item = nearestGoodItem(scene, view);
    bool forBall = false;
    float goal = ballOrItem(view, ball, item, &forBall);
    renewAimAtPaddleHit(scene);
    if (forBall) {
        goal = aimOffThePaddle(scene, view, ball);
        goal = keepWallSlotsOpen(view, ball, goal);
    } else if (!std::isfinite(ball.time) && !scene.getHeldBalls().empty() &&
               !std::isfinite(item.time)) {
        // A held ball: drift to a random spot, so the launch leans to a side.
        goal = (view.left + view.right) * 0.5f + (draw[2] - 0.5f) * (view.right - view.left) * 0.4f;
    }
    goal = keepClearOfBombs(scene, view, goal);
    return std::clamp(goal, scene.getPaddleMinX(),
                      std::max(scene.getPaddleMinX(), scene.getPaddleMaxX()));
}

AutoPlayer::PaddleView AutoPlayer::lookAtPaddle(PlayScene& scene) const {
    Badle* paddle = scene.getPaddle();
    PaddleView view;
    view.p = paddle->getPosition();
    view.half = paddle->getContentSize().width * paddle->getScaleX() * 0.5f;
    view.top = view.p.y + paddle->getContentSize().height * paddle->getScaleY() * 0.5f;
    view.left = scene.getPaddleMinX() - view.half;  // inner edges of the side walls
    view.right = scene.getPaddleMaxX() + view.half;
    view.fallSpeed =
        GameManager::sharedGameManager()->getVisibleSize().height / powerups::ITEM_FALL_SECONDS;
    return view;
}

AutoPlayer::Arrival AutoPlayer::firstBallToArrive(PlayScene& scene, const PaddleView& view) const {
    Arrival first;
    first.x = view.p.x;
    for (const engine::RefPtr<MyBall>& ball : scene.getBalls()) {
        if (!ball->getFlyStatus()) continue;
        const float r = ball->getContentSize().height * ball->getScaleY() * 0.5f;
        const engine::Vec2 b = ball->getPosition();
        const engine::Vec2 v = ball->getVelocity();
        if (!first.lowest || b.y < first.lowest->getPositionY()) first.lowest = ball.get();
        const float line = view.top + r;
        if (v.y >= 0.0f || b.y < line - r) continue;
        const float t = (b.y - line) / -v.y;
        if (t < first.time) {
            first.time = t;
            first.x = foldInto(b.x + v.x * t, view.left + r, view.right - r);
            first.radius = r;
            first.at = b;
            first.v = v;
        }
    }
    return first;
}

AutoPlayer::Arrival AutoPlayer::nearestGoodItem(PlayScene& scene, const PaddleView& view) const {
    Arrival item;
    item.x = view.p.x;
    for (engine::Node* child : scene.getChildren()) {
        if (!isGoodItem(child->getTag()) || child->getPositionY() < view.top - 4.0f) continue;
        const float t = std::max(0.0f, child->getPositionY() - view.top) / view.fallSpeed;
        if (t < item.time) {
            item.time = t;
            item.x = child->getPositionX();
        }
    }
    return item;
}

float AutoPlayer::ballOrItem(const PaddleView& view, const Arrival& ball, const Arrival& item,
                             bool* forBall) const {
    // Ball first; an item only when there is time to fetch it and still meet the ball,
    // counting on half the finger's speed and a quarter second to spare (a brick can still
    // send the ball down sooner).
    const float speed = kMaxStep * 60.0f * 0.5f;
    *forBall = false;
    if (std::isfinite(ball.time)) {
        const bool itemFirst = std::isfinite(item.time) && item.time < ball.time &&
                               std::fabs(item.x - view.p.x) / speed <= item.time &&
                               std::fabs(ball.x - item.x) / speed + 0.25f <= ball.time - item.time;
        *forBall = !itemFirst;
        return itemFirst ? item.x : ball.x;
    }
    if (std::isfinite(item.time)) return item.x;
    if (ball.lowest) return ball.lowest->getPositionX();
    return view.p.x;
}

void AutoPlayer::renewAimAtPaddleHit(PlayScene& scene) {
    const int paddleHits = scene.results().getStats().hits.count("paddle")
                               ? scene.results().getStats().hits.at("paddle")
                               : 0;
    if (paddleHits == lastPaddleHits && aimDrawn) return;
    lastPaddleHits = paddleHits;
    aimDrawn = true;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    draw[0] = unit(rng);
    draw[1] = unit(rng);
    draw[2] = unit(rng);
    shotChosen = false;
}

float AutoPlayer::aimOffThePaddle(PlayScene& scene, const PaddleView& view, const Arrival& ball) {
    // The flat top mirrors the bounce; a corner turns it: a ball arriving at the angle b
    // (from the vertical, positive to the right) off a corner whose contact normal leans by
    // f leaves at b + 2f. Only the corner the ball moves toward can be met, so a corner
    // sends it back the other way. Near-vertical balls are always sent off at 35 to 55
    // degrees (straight up and down is how a ball gets caught for ever between grey rows);
    // after a while without a break, most bounces turn the ball round at 30 to 60 degrees.
    const int quiet = static_cast<int>(engine::App::instance().getTotalFrames()) - lastBreakFrame;
    bool mirrored = false;
    foldInto(ball.at.x + ball.v.x * ball.time, view.left + ball.radius, view.right - ball.radius,
             &mirrored);
    const float arrivingVx = mirrored ? -ball.v.x : ball.v.x;
    const float b = std::atan2(arrivingVx, -ball.v.y);
    float leave = 0.0f;  // 0: the flat top
    if (!shotChosen && ball.time < 0.5f) {
        shotChosen = true;
        shotLeave = chooseShot(scene, engine::Vec2(ball.x, view.top + ball.radius), ball.radius, b);
    }
    if (shotChosen && !std::isnan(shotLeave)) {
        leave = shotLeave;
    } else if (std::fabs(b) < 25.0f * kDegree) {
        leave = (b <= 0.0f ? 1.0f : -1.0f) * (35.0f + 20.0f * draw[0]) * kDegree;
    } else if (quiet > kStuckFrames && draw[1] < 0.6f) {
        leave = (b < 0.0f ? 1.0f : -1.0f) * (30.0f + 30.0f * draw[0]) * kDegree;
    }
    float goal = ball.x - (draw[2] - 0.5f) * 1.2f * view.half * 0.8f;  // the flat top
    const float f = (leave - b) * 0.5f;
    if (GameManager::sharedGameManager()->progress().getAimOn()) {
        // With aim the place of the meeting is the angle: the paddle's centre sits off the
        // ball by the share of its half width that gives it.
        goal = ball.x - MyBall::aimOffsetFor(aimLeave(leave, b, draw[1])) * view.half;
    } else if (leave != 0.0f && std::fabs(f) <= kMaxLean && std::fabs(f) >= kMinLean) {
        // Where the ball's centre is when it touches the corner, and the paddle under it; a
        // corner the paddle cannot reach (by a wall) leaves the flat top.
        const float contactY = view.top + ball.radius * std::cos(f);
        const float t = (ball.at.y - contactY) / -ball.v.y;
        const float cx =
            foldInto(ball.at.x + ball.v.x * t, view.left + ball.radius, view.right - ball.radius);
        const float cornerGoal =
            cx - ball.radius * std::sin(f) - (f > 0.0f ? view.half : -view.half);
        // It must be reached a few frames early: a corner met late is met from the side.
        const float reach = kMaxStep * std::max(0.0f, ball.time * 60.0f - 3.0f);
        if (cornerGoal >= scene.getPaddleMinX() && cornerGoal <= scene.getPaddleMaxX() &&
            std::fabs(cornerGoal - view.p.x) <= reach) {
            goal = cornerGoal;
        }
    }
    return goal;
}

float AutoPlayer::keepWallSlotsOpen(const PaddleView& view, const Arrival& ball, float goal) const {
    // Never leave a slot narrower than a ball between the paddle and a wall under a falling
    // ball: a ball wedged there is squeezed out through the wall.
    const float slot = 2.0f * ball.radius + 4.0f;
    const float gapRight = view.right - (goal + view.half);
    const float gapLeft = (goal - view.half) - view.left;
    if (gapRight > 0.0f && gapRight < slot && ball.x > view.right - slot - 2.0f * view.half) {
        goal = view.right - view.half;
    }
    if (gapLeft > 0.0f && gapLeft < slot && ball.x < view.left + slot + 2.0f * view.half)
        goal = view.left + view.half;
    return goal;
}

float AutoPlayer::keepClearOfBombs(PlayScene& scene, const PaddleView& view, float goal) const {
    // A bomb about to reach the paddle's line pushes the goal to the nearer side of it that
    // the paddle can reach.
    for (engine::Node* child : scene.getChildren()) {
        if (child->getTag() != ITEM_BOMB) continue;
        const float t = (child->getPositionY() - view.top) / view.fallSpeed;
        const float paddleBottom = view.p.y - (view.top - view.p.y);
        if (child->getPositionY() < paddleBottom - 40.0f || t > kBombHorizon) continue;
        const float clear =
            view.half + child->getContentSize().width * child->getScaleX() * 0.5f + 10.0f;
        const float bx = child->getPositionX();
        if (std::fabs(goal - bx) < clear) {
            float a = bx - clear, b = bx + clear;
            const bool aOk = a >= scene.getPaddleMinX(), bOk = b <= scene.getPaddleMaxX();
            if (aOk && bOk)
                goal = std::fabs(goal - a) < std::fabs(goal - b) ? a : b;
            else
                goal = aOk ? a : b;
        }
    }
    return goal;
}

float AutoPlayer::chooseShot(PlayScene& scene, const engine::Vec2& from, float r,
                             float arriving) const {
    const Badle* paddle = scene.getPaddle();
    const float paddleHalf = paddle->getContentSize().width * paddle->getScaleX() * 0.5f;
    // The bricks as boxes in the field.
    std::vector<BrickBox> bricks;
    if (engine::Node* layer = scene.bricks().layer()) {
        for (engine::Node* brick : layer->getChildren()) {
            if (brick->getTag() != TAG_BRICK) continue;
            const engine::Rect box = brick->getWorldBoundingBox();
            bricks.push_back({box,
                              engine::Vec2(box.origin.x + box.size.width * 0.5f,
                                           box.origin.y + box.size.height * 0.5f),
                              !pieces::isGrey(brick)});
        }
    }
    const float nothing = std::numeric_limits<float>::quiet_NaN();
    if (bricks.empty()) return nothing;
    // The plain mirror bounce, when it already breaks something.
    const float left = scene.getPaddleMinX() - paddleHalf + r;
    const float right = scene.getPaddleMaxX() + paddleHalf - r;
    const bool aim = GameManager::sharedGameManager()->progress().getAimOn();
    if (!aim && std::fabs(arriving) >= 20.0f * kDegree &&
        shotBreaks(bricks, from, arriving, r, left, right)) {
        return 0.0f;
    }
    // Otherwise the smallest turn a corner can give that reaches a breakable brick in a
    // straight line. A corner turns the ball against its sideways motion: leaving at
    // arriving + 2 x lean, the lean opposite to it.
    float best = nothing;
    float bestTurn = std::numeric_limits<float>::infinity();
    for (const BrickBox& aimAt : bricks) {
        if (!aimAt.breakable) continue;
        // Straight at it, or at its mirror images behind the side walls.
        const float xs[3] = {aimAt.centre.x, 2.0f * left - aimAt.centre.x,
                             2.0f * right - aimAt.centre.x};
        for (float x : xs) {
            const float leave = std::atan2(x - from.x, aimAt.centre.y - from.y);
            if (std::fabs(leave) > kMaxLeave || std::fabs(leave) < 15.0f * kDegree) continue;
            const float turn = leave - arriving;
            // With aim any angle serves; the one nearest the arriving ball's mirror wins.
            const bool reachable = aim || (arriving <= 0.0f ? turn > 0.0f : turn < 0.0f);
            const bool cornerTurn =
                aim || (std::fabs(turn) <= 2.0f * kMaxLean && std::fabs(turn) >= 2.0f * kMinLean);
            if (!reachable || !cornerTurn || std::fabs(turn) >= bestTurn) {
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
        if (gap < 0.0f) continue;                           // already on the paddle
        if (dx > 0.0f && b.x > p.x) dx = std::min(dx, std::max(0.0f, gap - 1.0f));
        if (dx < 0.0f && b.x < p.x) dx = std::max(dx, -std::max(0.0f, gap - 1.0f));
    }
    if (std::fabs(dx) > 0.01f) touchMove(engine::Vec2(finger.x + dx, finger.y));

    // Launch a held ball after a short aim; tap for bullets.
    ++tapFrames;
    heldFrames = scene.getHeldBalls().empty() ? 0 : heldFrames + 1;
    const bool launch = heldFrames > kAimFrames;
    const bool fire = scene.powerUps().bulletOn() && tapFrames > kTapFrames;
    if (launch || fire) {
        // Never straight up: a ball with no sideways speed can bounce between two grey
        // bricks for ever. A last small slide toward the middle gives the launch its side.
        const bool aim = GameManager::sharedGameManager()->progress().getAimOn();
        if (!scene.getHeldBalls().empty() && aim) {
            // With aim the drag since the finger went down is the launch angle: a shot into a
            // brick from where the ball rests, or a lean toward the middle.
            const MyBall* held = scene.getHeldBalls().back().get();
            const float r = held->getContentSize().height * held->getScaleY() * 0.5f;
            const float middle = (scene.getPaddleMinX() + scene.getPaddleMaxX()) * 0.5f;
            float leave = chooseShot(scene, held->getPosition(), r, 0.0f);
            if (std::isnan(leave) || leave == 0.0f) {
                leave = (p.x < middle ? 1.0f : -1.0f) * (25.0f + 25.0f * draw[0]) * kDegree;
            }
            leave = aimLeave(leave, 0.0f, draw[1]);
            const float full =
                GameManager::sharedGameManager()->getVisibleSize().width * play::AIM_FULL_DRAG;
            touchMove(engine::Vec2(downX + leave / (MyBall::AIM_EDGE_DEGREES * kDegree) * full,
                                   finger.y));
        } else if (!scene.getHeldBalls().empty() && !movedSinceDown) {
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
    for (const auto& [kind, count] : scene.results().getStats().bricksBroken) broken += count;
    if (broken != lastBroken) {
        lastBroken = broken;
        lastBreakFrame = static_cast<int>(engine::App::instance().getTotalFrames());
    }
}

void AutoPlayer::touchDown(const engine::Vec2& design) {
    finger = design;
    downX = design.x;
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
    const PlayScene::Stats& stats = scene->results().getStats();
    nlohmann::json report;
    const int mode = GameManager::sharedGameManager()->session().getModeGame();
    report["mode"] = mode == MODE_ENDLESS ? "endless" : mode == MODE_CODE ? "code" : "classic";
    report["level"] = scene->getLevel();
    report["result"] = result;
    report["score"] = scene->results().getScore();
    report["frames"] = engine::App::instance().getTotalFrames();
    report["bricksLeft"] = scene->bricks().left();
    report["lives"] = scene->results().getLives();
    report["ballsLost"] = stats.ballsLost;
    report["ballsEscaped"] = ballsEscaped;
    // Pace, in frames (60 a second): the longest wait between two broken bricks, and the time
    // the last tenth of the breakable bricks took (so far, when they are not all broken).
    const int now = static_cast<int>(engine::App::instance().getTotalFrames());
    report["longestFramesBetweenBreaks"] = stats.longestFramesBetweenBreaks;
    report["framesOnLastTenthOfBricks"] =
        scene->bricks().left() <= 0 ? stats.framesOnLastTenth
                                    : (stats.lastTenthFrom >= 0 ? now - stats.lastTenthFrom : 0);
    report["bricksBroken"] = nlohmann::json::object();
    for (const auto& [k, n] : stats.bricksBroken) report["bricksBroken"][k] = n;
    report["hits"] = nlohmann::json::object();
    for (const auto& [k, n] : stats.hits) report["hits"][k] = n;
    report["itemsDropped"] = nlohmann::json::object();
    for (const auto& [k, n] : stats.itemsDropped) report["itemsDropped"][k] = n;
    report["itemsCaught"] = nlohmann::json::object();
    for (const auto& [k, n] : stats.itemsCaught) report["itemsCaught"][k] = n;
    // A disk that refuses the report (full, a missing folder) is the run's failure: one
    // line and exit status 1. /dev/full opens and takes the text, and fails on the flush.
    std::ofstream out(file);
    if (out) {
        out << report.dump(2) << "\n";
        out.close();
    }
    if (!out) {
        engine::log("tessellon: cannot write the report %s", file.c_str());
        engine::App& app = engine::App::instance();
        if (app.getExitCode() == 0) app.setExitCode(1);
        return true;  // said once: no second try at closing
    }
    return true;
}
