// The aim of a launch: which way a ball resting on the paddle leaves, and with aim the
// angle of a release, from the finger's sideways drag or (with no finger down) the
// desktop pointer's recent swing; and the paddle's recent speed, for the lean of a ball
// sent off it. Numbers only: the play scene feeds it its input and asks it the angles.
#pragma once

#include "pieces/MyBall.h"
#include "play/PaddleMotion.h"

namespace engine {
class Node;
}

namespace play {

class LaunchAim {
public:
    // A finger (or the mouse's button, or Space) goes down: a finger starts its aim where
    // it lands, a click from the pointer's swing.
    void fingerDown();
    void fingerMoved(float dx) { drag_ += dx; }
    // The finger lifts: the drag of its release.
    float fingerUp();
    // A finger gone without lifting.
    void fingerGone() { touching_ = false; }
    // The desktop pointer moved the paddle by dx with no button held.
    void pointerMoved(float dx) { swing_ += dx; }
    // The paddle carried resting balls by dx: they leave the way it last moved.
    void paddleCarried(float dx) { direction_ = dx > 0.0f ? LAUNCH_RIGHT : LAUNCH_LEFT; }
    // Once a frame, with the paddle at x (or no paddle).
    void frame(const engine::Node* paddle);

    // The launch angle of the drag so far (radians from the vertical, positive to the
    // right); with no finger down, of the pointer's swing (where a click would send it).
    // `width` is the visible width: a drag of a set share of it leans the most.
    float angle(float width) const { return angleOf(touching_ ? drag_ : swing_, width); }
    static float angleOf(float drag, float width);
    // Sends a ball that met the paddle from above off at the angle of where it met it;
    // false (nothing done) for a ball below the paddle's middle.
    bool sendOffPaddle(const engine::Node* paddle, MyBall* ball) const;

    int launchDirection() const { return direction_; }

private:
    int direction_ = 0;
    float drag_ = 0.0f;  // the finger's sideways travel since it went down (design points)
    // The desktop pointer's recent sideways travel with no button held (design points),
    // fading each frame: with aim, a click launches the way the pointer was swinging.
    float swing_ = 0.0f;
    PaddleMotion motion_;  // the paddle's recent speed, for the aim's lean
    bool touching_ = false;
};

}  // namespace play
