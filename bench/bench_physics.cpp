// One physics step of a busy play field: 200 static bricks in the upper half of a closed
// 768 x 1024 box and N balls flying about with the ball masks (balls pass through each
// other and every contact with a brick or a wall is reported to a listener).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/physics/Physics.h"

namespace {

using namespace engine;

constexpr float kStep = 1.0f / 60.0f;

struct Field {
    PhysicsWorld world;
    std::vector<RefPtr<Node>> nodes;
    long contacts = 0;

    Node* add(PhysicsBody* b, Vec2 at, Size s) {
        Node* n = Node::create();
        n->setContentSize(s);
        n->setAnchorPoint({0.5f, 0.5f});
        n->setPosition(at);
        n->setPhysicsBody(b);
        world.addBody(b);
        nodes.emplace_back(n);
        return n;
    }
    PhysicsBody* fixed(Size s, uint32_t category) {
        PhysicsBody* b = PhysicsBody::createBox(s);
        b->setDynamic(false);
        b->setCategoryBitmask(category);
        b->setCollisionBitmask(category);
        b->setContactTestBitmask(2);
        return b;
    }

    explicit Field(int balls) {
        seedRandom(1);
        // The play field: side walls 30 wide, the top bar, and a floor so no ball is lost;
        // 200 bricks of 44 points in 16 columns below the top bar.
        const uint32_t all = 0xFFFFFFFFu;
        add(fixed({30, 1024}, all), {15, 512}, {30, 1024});
        add(fixed({30, 1024}, all), {753, 512}, {30, 1024});
        add(fixed({768, 88}, all), {384, 980}, {768, 88});
        add(fixed({768, 30}, all), {384, -15}, {768, 30});
        for (int i = 0; i < 200; ++i)
            add(fixed({44, 44}, 6), {54.0f + 44 * (i % 16), 914.0f - 44 * (i / 16)}, {44, 44});
        for (int i = 0; i < balls; ++i) {
            PhysicsBody* b = PhysicsBody::createCircle(14);
            b->setGravityEnable(false);
            b->setCategoryBitmask(3);
            b->setCollisionBitmask(12);
            b->setContactTestBitmask(2);
            add(b, {randomReal(44, 724), randomReal(14, 340)}, {28, 28});
            const float a = randomReal(0, 2 * std::numbers::pi_v<float>);
            b->setVelocity({500 * std::cos(a), 500 * std::sin(a)});
        }
        world.addContactBeginListener(nodes.front().get(), [this](PhysicsContact&) {
            ++contacts;
            return true;
        });
        drainAutoreleasePool();
        for (int i = 0; i < 60; ++i) world.step(kStep);  // settle into flight
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    Field field(static_cast<int>(state.range(0)));
    for (auto _ : state) field.world.step(kStep);
    state.counters["contacts/step"] =
        static_cast<double>(field.contacts) / static_cast<double>(60 + state.iterations());
}
BENCHMARK(BM_PhysicsStep)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
