// The feedback of a play scene, pictures and motion only: particles, the springy pulse of a
// brick that survives, rising points, the lost-ball glow, the bomb's shake, the level label
// and the announcement of a new endless layout, and the hints drawn over the field (the
// last bricks' glow, the launch arrow). None of it changes play or draws random numbers.
#pragma once

#include <string>

#include "engine/core/Types.h"

namespace engine {
class Node;
class ParticleSystem;
}  // namespace engine

namespace play {
class LastBricksGlow;
class LaunchArrow;
}  // namespace play

class PlayScene;

class PlayFeedback {
public:
    explicit PlayFeedback(PlayScene& field) : field_(field) {}
    PlayFeedback(const PlayFeedback&) = delete;
    PlayFeedback& operator=(const PlayFeedback&) = delete;

    // The effect `id` of the effect table, sized to the screen; nullptr for an unknown id or
    // a definition that cannot be read.
    engine::ParticleSystem* createEffectWithId(int id);
    void nodePlasticEffect(engine::Node* node);
    // The debris colour of a brick: its colour word's, or grey without one.
    static engine::Color3B brickTint(const std::string& colour);
    // "+points" rising from p (world coordinates) and fading.
    void showPoints(const engine::Vec2& p, int points);
    // A glow at the bottom of the screen where a ball fell out, at world x.
    void showBallLost(float x);
    // A short shake of the field's picture, unless the player asked for reduced motion.
    void shakeField();
    // The level label of the bar shows the level; a later endless layout is announced too.
    void updateLevel();
    void announceLevel();

    // Once a frame: the glow of the last bricks after a quiet while, and with aim the arrow
    // over a resting ball pointing where a release sends it.
    void updateHints(float dt);
    play::LastBricksGlow* getLastBricksGlow() const { return lastBricksGlow_; }
    play::LaunchArrow* getLaunchArrow() const { return launchArrow_; }

private:
    PlayScene& field_;
    play::LastBricksGlow* lastBricksGlow_ = nullptr;  // children of the play layer
    play::LaunchArrow* launchArrow_ = nullptr;
};
