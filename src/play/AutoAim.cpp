#include "play/AutoAim.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace autoaim {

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

// Where a ball of radius r moving from `from` along `dir` (unit) first touches the box,
// as a distance along dir, or infinity when it misses.
float entryDistance(const engine::Vec2& from, const engine::Vec2& dir, const engine::Rect& box,
                    float r) {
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

// What a ball leaving `from` along `dir` meets first within `reach`: 1 a breakable brick,
// -1 a grey one, 0 nothing.
int firstMet(const std::vector<BrickBox>& bricks, const engine::Vec2& from, const engine::Vec2& dir,
             float r, float reach) {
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
bool shotBreaks(const std::vector<BrickBox>& bricks, const engine::Vec2& from, float angle, float r,
                float lo, float hi) {
    const engine::Vec2 dir(std::sin(angle), std::cos(angle));
    const float inf = std::numeric_limits<float>::infinity();
    const float wallX = dir.x > 0.0f ? hi : lo;
    const float toWall = std::fabs(dir.x) > 1e-4f ? (wallX - from.x) / dir.x : inf;
    const int straight = firstMet(bricks, from, dir, r, toWall);
    if (straight != 0 || !std::isfinite(toWall)) return straight > 0;
    const engine::Vec2 turn = from + dir * toWall;
    return firstMet(bricks, turn, engine::Vec2(-dir.x, dir.y), r, inf) > 0;
}

}  // namespace autoaim
