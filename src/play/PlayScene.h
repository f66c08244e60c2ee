// PlayScene: the screen on which one level (or one endless game) is played.
//
// The play layer owns every piece on the field through the scene graph: background (z 0),
// the brick layer of the level (z 1), the play layout with walls and score bar (z 2), break
// effects (3), the shield (4), falling items and bullets (6), paddle and balls (10). It
// keeps its own lists of the balls in play and of the balls resting on the paddle; both
// retain their balls.
//
// Its operations are grouped by concern over several files:
//   PlayScene.cpp          creation, set-up, walls, score bar, level loading, brick bodies
//   PlaySceneInput.cpp     paddle and ball placement, touches, the frame update
//   PlaySceneContacts.cpp  the contact dispatch, brick damage, the paddle's contacts
//   PlaySceneResults.cpp   lives, score, winning and losing, pause and resume
// Two rooms hold the rest of the field's state, each with its own operations:
//   BrickField             the brick layer, each brick's body and damage, the count left
//   PowerUpState           the drop roll, the starting items, every item's effect and the
//                          timed states they leave (magnet, bullets, ball effects)
//   PlaySceneEffects.cpp   particles, breaking a brick, the springy pulse, the feedback of
//                          points, lost balls, shakes and new endless layouts
//   PlaySceneHints.cpp     the last bricks' glow and the launch arrow (pictures only)
//
// Bodies are never created inside the contact callback: three balls, the shield, the drop
// roll and the next endless layout run from an instant action on the next frame.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/CreateInit.h"
#include "engine/core/Ref.h"
#include "engine/physics/Physics.h"
#include "pieces/Badle.h"
#include "pieces/MyBall.h"
#include "play/BrickField.h"
#include "play/PaddleMotion.h"
#include "play/PowerUpState.h"
#include "powerups/ItemKinds.h"
#include "screens/SceneParent.h"

namespace play {
class LastBricksGlow;
class LaunchArrow;
}  // namespace play

namespace engine {
class Action;
class Label;
class ParticleSystem;
class Touch;
}  // namespace engine

class GameManager;

class PlayScene : public SceneParent {
public:
    // What happened during the run, for the autoplay report and the tests. Counts only.
    struct Stats {
        int ballsLost = 0;
        int livesLost = 0;  // spare lives used up: by last balls lost and by bombs
        std::map<std::string, int> bricksBroken;  // by brick shape
        std::map<std::string, int> hits;          // ball contacts by the other piece's kind
        std::map<std::string, int> itemsDropped;  // by item kind name
        std::map<std::string, int> itemsCaught;
        const char* result = "running";  // "win" or "over" once decided
        // Pace, in frames of the game clock (60 a second). The longest wait from one broken
        // brick to the next; and, for the layout in play (the last one of an endless game),
        // the frame from which only its last tenth of breakable bricks (at least one) was
        // left, and the frames it took to break them once done.
        int lastBreakFrame = -1;
        int longestFramesBetweenBreaks = 0;
        int layoutBricks = 0;
        int lastTenthFrom = -1;
        int framesOnLastTenth = 0;
    };

    // A scene with a zero-gravity physics world holding a new play layer.
    static engine::Scene* createScene();
    static PlayScene* create();
    ~PlayScene() override;
    bool init() override;
    // Entering starts the run the field keeps (game/RunCapture.h); leaving ends it.
    void onEnter() override;
    void onExit() override;

    // -- set-up and loading (PlayScene.cpp) ------------------------------------------------
    void moreMethod();
    void drawBG();
    void fixWall();
    void setData();
    void setLimitMovePaddle();
    // Loads the layout of `level`; the endless mode passes over layouts it cannot use. When
    // none can be played, leaveUnplayableLevel.
    void preapareToLoadBrick();
    // The player is told in words and, after a moment, taken back to the level map (classic)
    // or the main menu (endless); the field stays paused meanwhile.
    void leaveUnplayableLevel();
    bool isUnplayable() const { return unplayable; }
    void loadBrick(const char* file);
    // Steps 2 to 5 of loadBrick for a layer already built: size, place (sliding in for a
    // later endless layout), add, give the bricks their bodies and count them.
    void placeBrickLayer(engine::Node* layer);
    // The layout file of a level: Level_0.csb for level 1, wrapping round after the last.
    static std::string levelFileName(int level);
    void onKeyReleased(engine::KeyCode key) override;

    // -- input and update (PlaySceneInput.cpp) ---------------------------------------------
    void drawPaddle();
    void drawPaddleWithPosition(const engine::Vec2& p);
    void drawBall();
    void addTouchListener();
    bool onTouchBegan(engine::Touch* touch);
    void onTouchMoved(engine::Touch* touch);
    // Moves the paddle sideways by `dx` within its limits; balls resting on it go along.
    void movePaddleBy(float dx);
    void onTouchEnded(engine::Touch* touch);
    // A finger gone without lifting: nothing is launched.
    void onTouchCancelled() { touching = false; }
    // The desktop's pointer moved to `x` with no button held: the paddle goes under it (a
    // pointer moving straight up or down leaves it, and the launch direction, alone).
    void pointerMovedTo(float x);
    void BallFollowBadle(const float& dx);
    // With aim: the launch angle of the drag so far (radians from the vertical, positive to
    // the right); with no finger down, of the pointer's swing (where a click would send it).
    float aimedLaunchAngle() const;
    float aimedLaunchAngleOf(float drag) const;
    void update(float dt) override;
    void lateUpdate(float dt);

    // -- hints (PlaySceneHints.cpp): pictures only, changing nothing of play ------------------
    // Once a frame: the glow of the last bricks after a quiet while, and with aim the arrow
    // over a resting ball pointing where a release sends it.
    void updateHints(float dt);
    play::LastBricksGlow* getLastBricksGlow() const { return lastBricksGlow; }
    play::LaunchArrow* getLaunchArrow() const { return launchArrow; }

    // -- contacts (PlaySceneContacts.cpp) --------------------------------------------------
    void addContactListener();
    bool onContactBegin(engine::PhysicsContact& contact);
    // Bricks, walls and bullets are plain layout sprites, so the other piece is any node.
    void BallColision(const int& tag, engine::Node* other, MyBall* ball);
    void BallAndBrick(engine::Node* brick, MyBall* ball);
    // With aim: sends a ball that met the paddle from above off at the angle of where it
    // met it; false (nothing done) for a ball below the paddle's middle.
    bool aimOffPaddle(engine::Node* paddleNode, MyBall* ball);
    bool BrickDownLevel(engine::Node* brick);
    // `other` is nullptr for a starting item applied without a falling one.
    void BadleColision(const int& tag, engine::Node* other);
    void BadleAndBall(MyBall* ball);

    // -- results (PlaySceneResults.cpp) ----------------------------------------------------
    bool checkWin();
    // With no ball left in play: a spare life is spent on a new ball (false), or with none
    // left the level is lost (true).
    bool spendLifeOrLose();
    void GameWin();
    void classicWin();
    void endlessWin();
    void GameOver();
    void classicOver();
    void endlessOver();
    void pauseGame();
    void resumeGame();
    // The play field's side of the game state's pause: freezes the layer's own timers and
    // actions and each direct child's; a ball also gives up its velocity and its own
    // children (a big ball's trail) freeze with it. thawField undoes it; a ball resting on
    // the paddle stays resting.
    static void freezeField(engine::Node* layer);
    static void thawField(engine::Node* layer);
    void updateLife();
    void updateScore();
    void normalBall();

    // -- the rooms ----------------------------------------------------------------------------
    PowerUpState& powerUps() { return powerUps_; }
    const PowerUpState& powerUps() const { return powerUps_; }
    const BrickField& bricks() const { return bricks_; }

    // -- effects (PlaySceneEffects.cpp) ----------------------------------------------------
    engine::ParticleSystem* createEffectWithId(int id);
    void breakingBrick(engine::Node* brick, int n);
    void nodePlasticEffect(engine::Node* node);

    // -- feedback (PlaySceneEffects.cpp): pictures and motion only; they change nothing of
    // play and draw no random numbers ------------------------------------------------------
    // The debris colour of a brick: its colour word's, or grey without one.
    static engine::Color3B brickTint(const std::string& colour);
    // "+points" rising from p (world coordinates) and fading.
    void showPoints(const engine::Vec2& p, int points);
    // A glow at the bottom of the screen where a ball fell out, at world x.
    void showBallLost(float x);
    // A short shake of the field's picture, unless the player asked for reduced motion.
    void shakeField();
    // The level label of the bar shows `level`; a later endless layout is announced too.
    void updateLevel();
    void announceLevel();
    // Stars of a classic win: 3 with no life lost, 2 with one, 1 with more.
    static int starsForLivesLost(int livesLost);

    // -- state, for the autoplay, the report and the tests -----------------------------------
    Badle* getPaddle() const { return paddle; }
    const std::vector<engine::RefPtr<MyBall>>& getBalls() const { return balls; }
    const std::vector<engine::RefPtr<MyBall>>& getHeldBalls() const { return heldBalls; }
    float getPaddleMinX() const { return paddleMinX; }
    float getPaddleMaxX() const { return paddleMaxX; }
    int getLevel() const { return level; }
    int getLives() const { return lives; }
    // A digest of the field: its bodies (engine::PhysicsWorld::stateHash), the score, the
    // lives, the balls and the random draws made. Kept in run files every so many steps.
    uint64_t stateHash();
    int getScore() const { return score; }
    int getBestScore() const { return bestScore; }
    int getLaunchDirection() const { return launchDirection; }
    const Stats& getStats() const { return stats; }
    // The running scene's play layer, or nullptr when the play field is not up.
    static PlayScene* running();

protected:
    PlayScene() = default;
    template <typename T, typename... Args>
    friend T* engine::createInit(Args&&...);

private:
    friend class PowerUpState;  // its effects move the paddle, the balls and the lives

    void removeBall(MyBall* ball);
    void removeHeldBall(MyBall* ball);
    void keepBallsInsideTheWalls();
    static std::string pieceKindName(int tag, engine::Node* node);
    // The pace counts of a brick broken now.
    void countBreakPace();
    static int frameNow();

    int launchDirection = 0;
    float aimDrag = 0.0f;  // the finger's sideways travel since it went down (design points)
    // The desktop pointer's recent sideways travel with no button held (design points),
    // fading each frame: with aim, a click launches the way the pointer was swinging.
    float pointerSwing = 0.0f;
    play::PaddleMotion paddleMotion;  // the paddle's recent speed, for the aim's lean
    bool touching = false;            // a finger (or the mouse's button, or Space) is down
    play::LastBricksGlow* lastBricksGlow = nullptr;  // children of the layer
    play::LaunchArrow* launchArrow = nullptr;
    GameManager* gameManager = nullptr;
    Badle* paddle = nullptr;
    std::vector<engine::RefPtr<MyBall>> balls;
    std::vector<engine::RefPtr<MyBall>> heldBalls;
    float paddleMinX = 0.0f;
    float paddleMaxX = 0.0f;
    int level = 0;
    int lives = 0;
    int score = 0;
    int bestScore = 0;
    engine::Label* scoreLabel = nullptr;
    engine::Label* lifeLabel = nullptr;
    bool unplayable = false;  // no layout of the level could be played
    Stats stats;
    BrickField bricks_;
    PowerUpState powerUps_{*this};
};
