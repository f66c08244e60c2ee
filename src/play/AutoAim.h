// AutoAim: the autoplay's geometry of the field. Where a ball folded off the side walls
// arrives, where a ball moving along a line first touches a box, and whether a shot off the
// paddle reaches a breakable brick before a grey one.
#pragma once

#include <numbers>
#include <vector>

#include "engine/core/Types.h"

namespace autoaim {

// One degree, in radians.
inline constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
// Corners are only aimed with up to this lean of the contact normal (the corner is met
// reliably), and balls are not sent flatter than this from the vertical.
inline constexpr float kMaxLean = 35.0f * kDegree;
inline constexpr float kMaxLeave = 60.0f * kDegree;
// Below this lean the ball would have to meet the corner's very tip: the flat top serves.
inline constexpr float kMinLean = 8.0f * kDegree;

struct BrickBox {
    engine::Rect box;
    engine::Vec2 centre;
    bool breakable;
};

// x folded back into [lo, hi] as a ball reflecting off both walls would be.
float foldInto(float x, float lo, float hi);
// The same, telling whether the ball arrives moving the other way (an odd number of walls).
float foldInto(float x, float lo, float hi, bool* mirrored);
// Where a ball of radius r moving from `from` along `dir` (unit) first touches the box,
// as a distance along dir, or infinity when it misses.
float entryDistance(const engine::Vec2& from, const engine::Vec2& dir, const engine::Rect& box,
                    float r);
// What a ball leaving `from` along `dir` meets first within `reach`: 1 a breakable brick,
// -1 a grey one, 0 nothing.
int firstMet(const std::vector<BrickBox>& bricks, const engine::Vec2& from, const engine::Vec2& dir,
             float r, float reach);
// True when a ball leaving `from` at `angle` (from the vertical) meets a breakable brick
// before any grey one, straight or after one bounce off a side wall (its centre turns at
// `lo` or `hi`).
bool shotBreaks(const std::vector<BrickBox>& bricks, const engine::Vec2& from, float angle, float r,
                float lo, float hi);

}  // namespace autoaim
