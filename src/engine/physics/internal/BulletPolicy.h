// Engine-private: which dynamic bodies get Box2D's continuous collision against each other.
//
// Continuous collision between two dynamic bodies (Box2D's bullets) costs a search for the
// time of impact of every overlapping pair of them, also of pairs that only pass through
// each other (a thousand balls: 400 ms a step instead of a few). So a dynamic body is a
// bullet only while another dynamic body in the world bounces off it; against static and
// moved-by-position bodies every dynamic body has continuous collision anyway.
//
// The policy counts the dynamic bodies by their (category, collision) kind; a change of
// the counts marks the bullet flags stale, and refresh() sets them before the next step.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/physics/internal/BodyImpl.h"

namespace engine::physics {

class BulletPolicy {
public:
    // Counts a dynamic body that has a Box2D body (once); uncounts it.
    void enlist(PhysicsBody::Impl& p);
    void delist(PhysicsBody::Impl& p);
    bool stale() const { return stale_; }
    // Sets every counted body's bullet flag from the counts.
    void refresh(const std::vector<PhysicsBody::Impl*>& bodies);

private:
    std::map<std::pair<uint32_t, uint32_t>, int> kinds_;  // (category, collision) -> bodies
    bool stale_ = false;
};

}  // namespace engine::physics
