// The overlap pass on its own, without a world: bodies are extents placed by hand (metres),
// and the exact test of shapes that are not both circles is the test's.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/physics/internal/OverlapPass.h"

namespace {

using engine::physics::OverlapPass;
using engine::physics::PairSet;

// The play field's dynamic masks: balls and bullets pass through each other, items too.
constexpr uint32_t kBallCategory = 3, kBallCollision = 12, kContactTest = 2;

// Stand-ins for bodies: the pass hands back their addresses.
int bodies[8];

struct Exact {
    static inline int calls = 0;
    static inline bool answer = true;
    static bool test(const void*, const void*) {
        ++calls;
        return answer;
    }
};

class OverlapPassTest : public ::testing::Test {
protected:
    OverlapPassTest() {
        Exact::calls = 0;
        Exact::answer = true;
    }
    static OverlapPass::Extent circle(int body, float x, float y, float r, uint32_t serial) {
        return {{x - r, x + r, y - r, y + r},
                kBallCategory,
                kBallCollision,
                kContactTest,
                serial,
                x,
                y,
                r,
                &bodies[body]};
    }
    static OverlapPass::Extent box(int body, float x, float y, float hw, float hh,
                                   uint32_t serial) {
        return {{x - hw, x + hw, y - hh, y + hh},
                kBallCategory,
                kBallCollision,
                kContactTest,
                serial,
                0,
                0,
                0,
                &bodies[body]};
    }
    // One step: the extents noted, the pairs that began, as body indices.
    std::vector<std::pair<int, int>> step(const std::vector<OverlapPass::Extent>& extents) {
        pass.clear();
        for (const auto& e : extents) pass.add(e);
        std::vector<std::pair<int, int>> out;
        for (const auto& p : pass.find())
            out.emplace_back(static_cast<const int*>(p.first) - bodies,
                             static_cast<const int*>(p.second) - bodies);
        return out;
    }

    OverlapPass pass{Exact::test};
};

using Pairs = std::vector<std::pair<int, int>>;

TEST_F(OverlapPassTest, PairIsReportedWhenItStartsToOverlapAndAgainAfterParting) {
    const Pairs none;
    EXPECT_EQ(step({circle(0, 0, 0, 1, 1), circle(1, 3, 0, 1, 2)}), none);  // apart
    EXPECT_EQ(step({circle(0, 0, 0, 1, 1), circle(1, 1.5f, 0, 1, 2)}), Pairs({{0, 1}}));
    EXPECT_EQ(step({circle(0, 0, 0, 1, 1), circle(1, 1, 0, 1, 2)}), none);  // still overlapping
    EXPECT_EQ(step({circle(0, 0, 0, 1, 1), circle(1, 3, 0, 1, 2)}), none);  // apart again
    EXPECT_EQ(step({circle(0, 0, 0, 1, 1), circle(1, 1.5f, 0, 1, 2)}), Pairs({{0, 1}}));
    EXPECT_EQ(Exact::calls, 0);  // circles never need the exact test
}

// Circles whose boxes meet at a corner but which do not touch, and circles that only
// touch, are not overlapping.
TEST_F(OverlapPassTest, CirclesOverlapByDistanceNotByTheirBoxes) {
    EXPECT_EQ(step({circle(0, 0, 0, 1, 1), circle(1, 1.8f, 1.8f, 1, 2)}), Pairs());
    EXPECT_EQ(step({circle(0, 0, 0, 1, 1), circle(1, 2, 0, 1, 2)}), Pairs());
    EXPECT_EQ(step({circle(0, 0, 0, 1, 1), circle(1, 1.2f, 1.2f, 1, 2)}), Pairs({{0, 1}}));
}

TEST_F(OverlapPassTest, OtherShapesAskTheExactTestOnlyWhenTheirBoxesMeet) {
    Exact::answer = false;
    EXPECT_EQ(step({box(0, 0, 0, 1, 1, 1), circle(1, 1.5f, 0, 1, 2), box(2, 10, 0, 1, 1, 3)}),
              Pairs());
    EXPECT_EQ(Exact::calls, 1);
    Exact::answer = true;
    EXPECT_EQ(step({box(0, 0, 0, 1, 1, 1), circle(1, 1.5f, 0, 1, 2), box(2, 10, 0, 1, 1, 3)}),
              Pairs({{0, 1}}));
}

// The body with the lower serial is A, whichever comes first in the sweep or the list.
TEST_F(OverlapPassTest, BodyMadeFirstIsA) {
    EXPECT_EQ(step({circle(0, 5, 0, 1, 9), circle(1, 4, 0, 1, 3)}), Pairs({{1, 0}}));
}

// A pair that bounces is Box2D's to report; a pair where one side does not test for the
// other is not reported at all.
TEST_F(OverlapPassTest, MasksLeaveOutPairsThatBounceOrDoNotReport) {
    struct Case {
        const char* name;
        uint32_t collision, contactTest;
        bool reported;
    };
    const Case cases[] = {
        {"passing and reporting", kBallCollision, kContactTest, true},
        {"bouncing", kBallCategory, kContactTest, false},
        {"not testing for the other", kBallCollision, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlapPass fresh{Exact::test};
        auto a = circle(0, 0, 0, 1, 1);
        auto b = circle(1, 1, 0, 1, 2);
        a.collision = b.collision = c.collision;
        b.contactTest = c.contactTest;
        fresh.add(a);
        fresh.add(b);
        EXPECT_EQ(fresh.find().size(), c.reported ? 1u : 0u);
    }
}

// A body made anew gets a new serial: the same place is a new meeting. A step with one
// body forgets every pair.
TEST_F(OverlapPassTest, NewSerialOrALonelyStepStartsTheMeetingAgain) {
    EXPECT_EQ(step({circle(0, 0, 0, 1, 1), circle(1, 1, 0, 1, 2)}), Pairs({{0, 1}}));
    EXPECT_EQ(step({circle(0, 0, 0, 1, 1), circle(1, 1, 0, 1, 3)}), Pairs({{0, 1}}));
    EXPECT_EQ(step({circle(0, 0, 0, 1, 1)}), Pairs());
    EXPECT_EQ(step({circle(0, 0, 0, 1, 1), circle(1, 1, 0, 1, 3)}), Pairs({{0, 1}}));
}

// A crowd in a grid, every neighbour overlapping: each pair is found once, also after the
// pair set has grown past its first table.
TEST_F(OverlapPassTest, CrowdFindsEveryNeighbourPairOnce) {
    std::vector<OverlapPass::Extent> crowd;
    static int many[400];
    for (int i = 0; i < 400; ++i) {
        auto e = circle(0, static_cast<float>(i % 20) * 1.5f, static_cast<float>(i / 20) * 1.5f, 1,
                        static_cast<uint32_t>(i + 1));
        e.body = &many[i];
        crowd.push_back(e);
    }
    pass.clear();
    for (const auto& e : crowd) pass.add(e);
    const size_t rows = 20, cols = 20;
    // Sideways and upright neighbours at 1.5 apart, diagonal ones at 2.12 (radius sum 2).
    const size_t expected = rows * (cols - 1) + cols * (rows - 1);
    EXPECT_EQ(pass.find().size(), expected);
    EXPECT_EQ(pass.find().size(), 0u);  // all still overlapping
}

TEST(PairSet, KeysStayFoundAcrossGrowthAndAreGoneAfterClear) {
    PairSet set;
    for (uint64_t k = 1; k <= 1000; ++k) set.insert(k * 7919);
    set.insert(7919);  // again: no second entry
    EXPECT_EQ(set.size(), 1000u);
    for (uint64_t k = 1; k <= 1000; ++k) ASSERT_TRUE(set.contains(k * 7919)) << k;
    EXPECT_FALSE(set.contains(3));
    set.clear();
    EXPECT_FALSE(set.contains(7919));
    set.insert(5);
    EXPECT_TRUE(set.contains(5));
    EXPECT_EQ(set.size(), 1u);
}

}  // namespace
