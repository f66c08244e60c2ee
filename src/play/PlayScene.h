// PlayScene: the screen on which one level (or one endless game) is played.
//
// The play layer owns every piece on the field through the scene graph: background (z 0),
// the brick layer of the level (z 1), the play layout with walls and score bar (z 2), break
// effects (3), the shield (4), falling items and bullets (6), paddle and balls (10). It
// keeps its own lists of the balls in play and of the balls resting on the paddle; both
// retain their balls.
//
// The scene keeps the input, the contacts and the wiring (PlayScene.cpp, PlaySceneInput.cpp,
// PlaySceneContacts.cpp); its rooms hold the rest, each with its own state and operations:
//   FieldSetup    background, walls, the paddle's range, loading and placing brick layouts
//   BrickField    the brick layer, each brick's body and damage, the count left
//   PowerUpState  the drop roll, the starting items, every item's effect and the timed
//                 states they leave (magnet, bullets, ball effects)
//   PlayResults   lives, score, the run's counts, winning and losing
//   PlayFeedback  particles, pulses, points, the lost-ball glow, shakes, the level label
//                 and the hints over the field (pictures only)
//   LaunchAim     the launch direction and angle, from the finger, the pointer and the
//                 paddle's speed
// The rooms reach the scene's pieces (paddle, balls, layout) as its friends.
//
// Bodies are never created inside the contact callback: three balls, the shield, the drop
// roll and the next endless layout run from an instant action on the next frame.
#pragma once

#include <vector>

#include "engine/core/CreateInit.h"
#include "engine/core/Ref.h"
#include "engine/physics/Physics.h"
#include "pieces/Badle.h"
#include "pieces/MyBall.h"
#include "play/BrickField.h"
#include "play/FieldSetup.h"
#include "play/LaunchAim.h"
#include "play/PlayFeedback.h"
#include "play/PlayResults.h"
#include "play/PowerUpState.h"
#include "powerups/ItemKinds.h"
#include "screens/SceneParent.h"

namespace engine {
class Action;
class Touch;
}  // namespace engine

class GameManager;

class PlayScene : public SceneParent {
public:
    using Stats = PlayResults::Stats;

    // A scene with a zero-gravity physics world holding a new play layer.
    static engine::Scene* createScene();
    static PlayScene* create();
    ~PlayScene() override;
    bool init() override;
    // Entering starts the run the field keeps (game/RunCapture.h); leaving ends it.
    void onEnter() override;
    void onExit() override;

    // -- set-up (PlayScene.cpp) ---------------------------------------------------------------
    void moreMethod();
    void onKeyReleased(engine::KeyCode key) override;

    // -- input and update (PlaySceneInput.cpp) ---------------------------------------------
    void drawPaddle();
    void drawBall();
    void addTouchListener();
    bool onTouchBegan(engine::Touch* touch);
    void onTouchMoved(engine::Touch* touch);
    // Moves the paddle sideways by `dx` within its limits; balls resting on it go along.
    void movePaddleBy(float dx);
    void onTouchEnded(engine::Touch* touch);
    // A finger gone without lifting: nothing is launched.
    void onTouchCancelled() { aim_.fingerGone(); }
    // The desktop's pointer moved to `x` with no button held: the paddle goes under it (a
    // pointer moving straight up or down leaves it, and the launch direction, alone).
    void pointerMovedTo(float x);
    void update(float dt) override;
    void lateUpdate(float dt);

    // -- contacts (PlaySceneContacts.cpp) --------------------------------------------------
    void addContactListener();
    bool onContactBegin(engine::PhysicsContact& contact);
    // Bricks, walls and bullets are plain layout sprites, so the other piece is any node.
    void BallColision(const int& tag, engine::Node* other, MyBall* ball);
    void BallAndBrick(engine::Node* brick, MyBall* ball);
    bool BrickDownLevel(engine::Node* brick);
    // A brick breaks: its count, sound, particles, points for a ball's break (`n` is
    // BREAK_NORMAL), the drop roll on the next frame; the last breakable one wins.
    void breakingBrick(engine::Node* brick, int n);
    // `other` is nullptr for a starting item applied without a falling one.
    void BadleColision(const int& tag, engine::Node* other);
    void BadleAndBall(MyBall* ball);

    // -- the rooms ----------------------------------------------------------------------------
    FieldSetup& setup() { return setup_; }
    const BrickField& bricks() const { return bricks_; }
    PowerUpState& powerUps() { return powerUps_; }
    const PowerUpState& powerUps() const { return powerUps_; }
    PlayResults& results() { return results_; }
    const PlayResults& results() const { return results_; }
    PlayFeedback& feedback() { return feedback_; }
    const play::LaunchAim& aim() const { return aim_; }

    // -- state, for the autoplay, the report and the tests -----------------------------------
    Badle* getPaddle() const { return paddle; }
    const std::vector<engine::RefPtr<MyBall>>& getBalls() const { return balls; }
    const std::vector<engine::RefPtr<MyBall>>& getHeldBalls() const { return heldBalls; }
    float getPaddleMinX() const { return paddleMinX; }
    float getPaddleMaxX() const { return paddleMaxX; }
    int getLevel() const { return level; }
    // A digest of the field: its bodies (engine::PhysicsWorld::stateHash), the score, the
    // lives, the balls and the random draws made. Kept in run files every so many steps.
    uint64_t stateHash();
    // The running scene's play layer, or nullptr when the play field is not up.
    static PlayScene* running();

protected:
    PlayScene() = default;
    template <typename T, typename... Args>
    friend T* engine::createInit(Args&&...);

private:
    // The rooms move the paddle, the balls, the lives and the layout.
    friend class FieldSetup;
    friend class PowerUpState;
    friend class PlayResults;
    friend class PlayFeedback;

    void removeBall(MyBall* ball);

    GameManager* gameManager = nullptr;
    Badle* paddle = nullptr;
    std::vector<engine::RefPtr<MyBall>> balls;
    std::vector<engine::RefPtr<MyBall>> heldBalls;
    float paddleMinX = 0.0f;
    float paddleMaxX = 0.0f;
    int level = 0;
    play::LaunchAim aim_;
    FieldSetup setup_{*this};
    BrickField bricks_;
    PowerUpState powerUps_{*this};
    PlayResults results_{*this};
    PlayFeedback feedback_{*this};
};
