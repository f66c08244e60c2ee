// A physics world of its own with nodes placed directly in it (no scene, no frame loop):
// the world is stepped by hand, one fixed step of 1/60 s at a time.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/physics/Physics.h"

namespace physics_test {

using engine::Node;
using engine::PhysicsBody;
using engine::PhysicsWorld;
using engine::RefPtr;
using engine::Size;
using engine::Vec2;

inline constexpr float kStep = 1.0f / 60.0f;
// 10 minutes of 60 seconds at 60 steps each give 36,000 steps, which holds only while kStep is
// 1/60.
inline constexpr int kTenMinutes = 10 * 60 * 60;  // steps

// The play field's masks, as the pieces set them.
inline constexpr uint32_t kAll = 0xFFFFFFFFu;
inline constexpr uint32_t kContactTest = 2;
inline constexpr uint32_t kBrick = 6;
// A ball's collision mask shares no bit with another ball's category (12 & 3 = 0), so balls pass
// through each other. Against a brick both ways overlap: 12 & 6 = 4 and 6 & 3 = 2. Passing balls
// are still reported, since kContactTest & 3 = 2.
inline constexpr uint32_t kBallCategory = 3, kBallCollision = 12;
// An item's collision mask has no bit in common with a brick's category (8 & 6 = 0), but does with
// the walls and paddle, whose category is kAll.
inline constexpr uint32_t kItemCategory = 3, kItemCollision = 8;

struct PieceKind {
    const char* name;
    bool circle;
    Size size;
    bool dynamic;
    uint32_t category, collision, contactTest;
};

inline const PieceKind kWall{"wall", false, {200, 30}, false, kAll, kAll, kContactTest};
inline const PieceKind kPaddle{"paddle", false, {192, 32}, false, kAll, kAll, kContactTest};
inline const PieceKind kBrickBox{"brick", false, {88, 44}, false, kBrick, kBrick, kContactTest};
inline const PieceKind kBrickCircle{"circle brick", true,   {44, 44},    false,
                                    kBrick,         kBrick, kContactTest};
inline const PieceKind kShield{"shield", false, {88, 22}, false, kBrick, kBrick, kContactTest};
inline const PieceKind kBall{"ball",        true,           {28, 28},    true,
                             kBallCategory, kBallCollision, kContactTest};
inline const PieceKind kBullet{"bullet",      false,          {12, 28},    true,
                               kBallCategory, kBallCollision, kContactTest};
inline const PieceKind kItem{"item",        false,          {56, 56},    true,
                             kItemCategory, kItemCollision, kContactTest};
inline const PieceKind kPlain{"body with default masks", false, {200, 30}, false, kAll, kAll, 0};

class PhysicsFixture : public ::testing::Test {
protected:
    // This body runs before the members are destroyed, so the world still exists while nodes and
    // bodies are freed. The list lets go first, then the drain drops the references the pool still
    // holds.
    ~PhysicsFixture() override {
        nodes.clear();
        engine::drainAutoreleasePool();
    }

    // A node whose anchor sits in the middle of its content, carrying the body.
    Node* place(PhysicsBody* body, Vec2 at, Size content, Node* parent = nullptr,
                Vec2 anchor = Vec2(0.5f, 0.5f)) {
        Node* n = Node::create();
        n->setContentSize(content);
        n->setAnchorPoint(anchor);
        n->setPosition(at);
        if (parent) parent->addChild(n);
        n->setPhysicsBody(body);
        world.addBody(body);
        // Node::create leaves its reference to the autorelease pool, so this entry keeps the node
        // alive once a test drains the pool.
        nodes.emplace_back(n);
        return n;
    }

    Node* place(const PieceKind& k, Vec2 at) {
        // For a circle the width is the diameter: 44 gives a radius of 22.
        PhysicsBody* b =
            k.circle ? PhysicsBody::createCircle(k.size.width / 2) : PhysicsBody::createBox(k.size);
        b->setDynamic(k.dynamic);
        b->setGravityEnable(false);
        b->setCategoryBitmask(k.category);
        b->setCollisionBitmask(k.collision);
        b->setContactTestBitmask(k.contactTest);
        return place(b, at, k.size);
    }

    // Four static walls of the given thickness around the box (0, 0) .. size.
    void closedBox(Size size, float thickness) {
        const float t = thickness, w = size.width, h = size.height;
        auto wall = [&](Vec2 at, Size s) {
            PhysicsBody* b = PhysicsBody::createBox(s);
            b->setDynamic(false);
            place(b, at, s);
        };
        // Inner faces lie exactly on the box edges, and the two horizontal walls are longer by 2t
        // to close the corners. For 768 wide and t = 8 the bottom wall is 784 x 8 centred at (384,
        // -4), covering y from -8 to 0.
        wall({w / 2, -t / 2}, {w + 2 * t, t});
        wall({w / 2, h + t / 2}, {w + 2 * t, t});
        wall({-t / 2, h / 2}, {t, h});
        wall({w + t / 2, h / 2}, {t, h});
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i) world.step(kStep);
    }

    PhysicsWorld world;
    std::vector<RefPtr<Node>> nodes;
};

}  // namespace physics_test
