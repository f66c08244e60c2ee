// Which pairs of the play field's pieces bounce, which pass through each other, and that
// the contact-begin listener hears of every pair whose contact-test masks match.
#include <cmath>

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

struct PairCase {
    const PieceKind& mover;   // flies up at 500 points/s
    const PieceKind& target;  // waits 200 points above
    bool bounces;
    bool reported;
};

void PrintTo(const PairCase& c, std::ostream* os) {
    *os << c.mover.name << " against " << c.target.name;
}

std::string pairName(const ::testing::TestParamInfo<PairCase>& info) {
    std::string n = std::string(info.param.mover.name) + "_" + info.param.target.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

class ContactRules : public PhysicsFixture, public ::testing::WithParamInterface<PairCase> {};

TEST_P(ContactRules, BouncesOrPassesAndIsReported) {
    const PairCase& c = GetParam();
    Node* target = place(c.target, {384, 600});
    Node* mover = place(c.mover, {384, 400});
    mover->getPhysicsBody()->setVelocity({0, 500});

    int heard = 0;
    world.addContactBeginListener(target, [&](engine::PhysicsContact& contact) {
        const bool ours = (contact.getNodeA() == mover && contact.getNodeB() == target) ||
                          (contact.getNodeA() == target && contact.getNodeB() == mover);
        EXPECT_TRUE(ours);
        ++heard;
        return true;
    });
    steps(60);  // one second: 500 points of travel, far past the target if nothing stops it

    const Vec2 v = mover->getPhysicsBody()->getVelocity();
    if (c.bounces) {
        EXPECT_NEAR(v.y, -500, 0.5f);
        EXPECT_LT(mover->getPositionY(), 600);
    } else {
        EXPECT_NEAR(v.y, 500, 0.01f);
        EXPECT_GT(mover->getPositionY(), 800);
    }
    EXPECT_EQ(heard, c.reported ? 1 : 0);
    // Static and moved-by-position targets stay where their node is.
    if (!c.target.dynamic) {
        EXPECT_EQ(target->getPosition(), Vec2(384, 600));
    }
}

INSTANTIATE_TEST_SUITE_P(
    PlayFieldPairs, ContactRules,
    ::testing::Values(
        PairCase{kBall, kWall, true, true}, PairCase{kBall, kPaddle, true, true},
        PairCase{kBall, kBrickBox, true, true}, PairCase{kBall, kBrickCircle, true, true},
        PairCase{kBall, kShield, true, true}, PairCase{kBall, kBall, false, true},
        PairCase{kBall, kItem, false, true}, PairCase{kBall, kBullet, false, true},
        PairCase{kItem, kPaddle, true, true}, PairCase{kItem, kWall, true, true},
        PairCase{kItem, kBrickBox, false, true}, PairCase{kItem, kShield, false, true},
        PairCase{kItem, kItem, false, true}, PairCase{kItem, kBullet, false, true},
        PairCase{kBullet, kBrickBox, true, true}, PairCase{kBullet, kWall, true, true},
        PairCase{kBullet, kPaddle, true, true}, PairCase{kBullet, kShield, true, true},
        PairCase{kBullet, kBullet, false, true},
        // No contact-test bits: bounces, never heard of.
        PairCase{kBall, kPlain, true, false}),
    pairName);

// Masks changed while two bodies already overlap take effect on the next step.
TEST_F(PhysicsFixture, MaskChangeAppliesToTouchingPair) {
    Node* brick = place(kBrickBox, {384, 600});
    Node* item = place(kItem, {384, 560});  // already overlapping the brick
    item->getPhysicsBody()->setVelocity({0, 100});
    steps(2);
    EXPECT_GT(item->getPhysicsBody()->getVelocity().y, 0);  // passes through
    item->getPhysicsBody()->setCollisionBitmask(kAll);
    brick->getPhysicsBody()->setCollisionBitmask(kAll);
    item->setPosition(384, 540);  // just below the brick, still moving up
    steps(30);
    EXPECT_LT(item->getPhysicsBody()->getVelocity().y, 0);
}

// Masks changed between two dynamic bodies in the world decide whether they meet from the
// next step on: two balls made to bounce off each other, and two that bounced made to pass.
struct MaskChange {
    const char* name;
    uint32_t collision;  // the balls' new collision mask
    bool bounces;
};

void PrintTo(const MaskChange& c, std::ostream* os) { *os << c.name; }

class DynamicMaskChange : public PhysicsFixture,
                          public ::testing::WithParamInterface<MaskChange> {};

TEST_P(DynamicMaskChange, DecidesWhetherTwoBallsMeet) {
    const MaskChange& c = GetParam();
    Node* left = place(kBall, {200, 500});
    Node* right = place(kBall, {568, 500});
    const uint32_t before = c.bounces ? kBallCollision : kAll;
    for (Node* ball : {left, right}) ball->getPhysicsBody()->setCollisionBitmask(before);
    steps(1);
    for (Node* ball : {left, right}) ball->getPhysicsBody()->setCollisionBitmask(c.collision);
    left->getPhysicsBody()->setVelocity({500, 0});
    right->getPhysicsBody()->setVelocity({-500, 0});
    steps(30);  // they meet in the middle after about a third of a second
    if (c.bounces) {
        EXPECT_LT(left->getPhysicsBody()->getVelocity().x, 0);
        EXPECT_LT(left->getPositionX(), right->getPositionX());
    } else {
        EXPECT_GT(left->getPhysicsBody()->getVelocity().x, 0);
        EXPECT_GT(left->getPositionX(), right->getPositionX());
    }
}

INSTANTIATE_TEST_SUITE_P(Balls, DynamicMaskChange,
                         ::testing::Values(MaskChange{"MadeToBounce", kAll, true},
                                           MaskChange{"MadeToPass", kBallCollision, false}),
                         [](const ::testing::TestParamInfo<MaskChange>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
}  // namespace physics_test
