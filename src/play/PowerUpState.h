// The power-ups of a play scene: the drop roll and the falling items, the starting items,
// and every item's effect with the timed states it leaves (the magnet, the bullets, the
// ball effects) and their timers. Timers and actions run on the play scene's node, so
// they pause, resume and end with it; endAll ends every timed state at once (the bomb).
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Types.h"
#include "powerups/ItemKinds.h"

namespace engine {
class Action;
}

class MyBall;
class PlayScene;

class PowerUpState : public powerups::ItemEffects {
public:
    explicit PowerUpState(PlayScene& field);
    ~PowerUpState() override;
    PowerUpState(const PowerUpState&) = delete;
    PowerUpState& operator=(const PowerUpState&) = delete;

    // -- drops and starting items ----------------------------------------------------------
    // Rolls for a drop where a brick broke (when drops are on).
    void randomItem(const engine::Vec2& position);
    // The two rolls of a drop: the kind to drop, or ITEM_NONE.
    static int rollItemKind();
    // Places a new item of `kind` at `position` and starts its fall; false when the item
    // cannot be made.
    bool dropItem(int kind, const engine::Vec2& position);
    // The starting items, each as if caught, on the first release of a level.
    void actionFirstItem();

    // -- the items' effects ----------------------------------------------------------------
    void MagnetAction(const float& duration) override;
    void GoldAction() override;
    void MantaAction() override;
    void LongBadleAction() override;
    void ShortBadleAction() override;
    void BigBallAction() override;
    void FastBallAction() override;
    void SlowBallAction() override;
    void ScurityAction() override;
    void LifeAction() override;
    void BulletAction() override;
    void BombAction() override;
    // One bullet from the paddle (each release while the bullets last).
    void BanDan();

    // -- timed states ------------------------------------------------------------------------
    bool magnetOn() const { return magnetOn_; }
    bool bulletOn() const { return bulletOn_; }
    bool hasBallEffect() const { return ballEffectAction_.get() != nullptr; }
    void removeMagnet(float dt);
    void removeBullet(float dt);
    // A running big, fast or slow ball effect ends where it is (the balls keep their state).
    void endBallEffect();
    // The magnet, the bullets and a ball effect end.
    void endAll();

private:
    void runBallEffect(int state);
    void addTrail(MyBall* ball);

    PlayScene& field_;
    bool magnetOn_ = false;
    bool bulletOn_ = false;
    engine::RefPtr<engine::Action> ballEffectAction_;
};
