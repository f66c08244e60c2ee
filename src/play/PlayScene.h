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
//   PlayScenePowerUps.cpp  the drop roll, the starting items and every item's effect
//   PlaySceneEffects.cpp   particles, breaking a brick, the springy pulse
//
// Bodies are never created inside the contact callback: three balls, the shield, the drop
// roll and the next endless layout run from an instant action on the next frame.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/Physics.h"
#include "engine/Ref.h"
#include "pieces/Badle.h"
#include "pieces/MyBall.h"
#include "screens/SceneParent.h"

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
        std::map<std::string, int> bricksBroken;  // by brick shape
        std::map<std::string, int> hits;          // ball contacts by the other piece's kind
        std::map<std::string, int> itemsDropped;  // by item kind name
        std::map<std::string, int> itemsCaught;
        const char* result = "running";           // "win" or "over" once decided
    };

    // A scene with a zero-gravity physics world holding a new play layer.
    static engine::Scene* createScene();
    static PlayScene* create();
    ~PlayScene() override;
    bool init() override;

    // -- set-up and loading (PlayScene.cpp) ------------------------------------------------
    void moreMethod();
    void drawBG();
    void fixWall();
    void setData();
    void setLimitMovePaddle();
    void preapareToLoadBrick();
    void loadBrick(const char* file);
    // Steps 2 to 5 of loadBrick for a layer already built: size, place (sliding in for a
    // later endless layout), add, give the bricks their bodies and count them.
    void placeBrickLayer(engine::Node* layer);
    void cleanLayer(engine::Node* node);
    static bool isStr2ExistInStr1(const char* str1, const char* str2);
    // The layout file of a level: Level_0.csb for level 1, wrapping round after the last.
    static std::string levelFileName(int level);
    void setBricksBodyPhysics();
    void fixSize(engine::Node* node, bool uniform);
    void setBrickBodyPhysics(engine::Node* node);
    void setBrickBodyPhysicsCircle(engine::Node* node);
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
    void BallFollowBadle(const float& dx);
    void update(float dt) override;
    void lateUpdate(float dt);

    // -- contacts (PlaySceneContacts.cpp) --------------------------------------------------
    void addContactListener();
    bool onContactBegin(engine::PhysicsContact& contact);
    // Bricks, walls and bullets are plain layout sprites, so the other piece is any node.
    void BallColision(const int& tag, engine::Node* other, MyBall* ball);
    void BallAndBrick(engine::Node* brick, MyBall* ball);
    bool BrickDownLevel(engine::Node* brick);
    // `other` is nullptr for a starting item applied without a falling one.
    void BadleColision(const int& tag, engine::Node* other);
    void BadleAndBall(MyBall* ball);

    // -- results (PlaySceneResults.cpp) ----------------------------------------------------
    bool checkWin();
    bool checkOver();
    void GameWin();
    void classicWin();
    void endlessWin();
    void GameOver();
    void classicOver();
    void endlessOver();
    void pauseGame();
    void resumeGame();
    void updateLife();
    void updateScore();
    void normalBall();

    // -- power-ups (PlayScenePowerUps.cpp) -------------------------------------------------
    void randomItem(const engine::Vec2& position);
    // The two rolls of a drop: the kind to drop, or ITEM_NONE.
    static int rollItemKind();
    // Places a new item of `kind` at `position` and starts its fall; false when the item
    // cannot be made.
    bool dropItem(int kind, const engine::Vec2& position);
    void actionFirstItem();
    void MagnetAction(const float& duration);
    void removeMagnet(float dt);
    void GoldAction();
    void MantaAction();
    void LongBadleAction();
    void ShortBadleAction();
    void BigBallAction();
    void FastBallAction();
    void SlowBallAction();
    void ScurityAction();
    void LifeAction();
    void BulletAction();
    void removeBullet(float dt);
    void BanDan();
    void BombAction();

    // -- effects (PlaySceneEffects.cpp) ----------------------------------------------------
    engine::ParticleSystem* createEffectWithId(int id);
    void breakingBrick(engine::Node* brick, int n);
    void nodePlasticEffect(engine::Node* node);

    // -- state, for the autoplay, the report and the tests -----------------------------------
    Badle* getPaddle() const { return paddle; }
    const std::vector<engine::RefPtr<MyBall>>& getBalls() const { return balls; }
    const std::vector<engine::RefPtr<MyBall>>& getHeldBalls() const { return heldBalls; }
    float getPaddleMinX() const { return paddleMinX; }
    float getPaddleMaxX() const { return paddleMaxX; }
    engine::Node* getBrickLayer() const { return brickLayer; }
    int getLevel() const { return level; }
    int getBricksLeft() const { return bricksLeft; }
    bool getMagnetOn() const { return magnetOn; }
    bool getBulletOn() const { return bulletOn; }
    int getLives() const { return lives; }
    int getScore() const { return score; }
    int getBestScore() const { return bestScore; }
    int getLaunchDirection() const { return launchDirection; }
    bool hasBallEffect() const { return ballEffectAction.get() != nullptr; }
    const Stats& getStats() const { return stats; }
    // The running scene's play layer, or nullptr when the play field is not up.
    static PlayScene* running();

protected:
    PlayScene() = default;

private:
    void removeBall(MyBall* ball);
    void removeHeldBall(MyBall* ball);
    void keepBallsInsideTheWalls();
    void addTrail(MyBall* ball);
    void runBallEffect(int state);
    static std::string brickShape(const std::string& name);
    static std::string pieceKindName(int tag, engine::Node* node);

    int launchDirection = 0;
    GameManager* gameManager = nullptr;
    Badle* paddle = nullptr;
    std::vector<engine::RefPtr<MyBall>> balls;
    std::vector<engine::RefPtr<MyBall>> heldBalls;
    float paddleMinX = 0.0f;
    float paddleMaxX = 0.0f;
    engine::Node* brickLayer = nullptr;
    int level = 0;
    int bricksLeft = 0;
    bool magnetOn = false;
    bool bulletOn = false;
    int lives = 0;
    int score = 0;
    int bestScore = 0;
    engine::RefPtr<engine::Action> ballEffectAction;
    engine::Label* scoreLabel = nullptr;
    engine::Label* lifeLabel = nullptr;
    Stats stats;
};
