// One physics step of a busy play field: 200 static bricks in the upper half of a closed
// 768 x 1024 box and N balls flying about with the ball masks (balls pass through each
// other and every contact with a brick or a wall is reported to a listener).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/Node.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/Ref.h"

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
        const uint32_t all = 0xFFFFFFFFu;
        add(fixed({768, 30}, all), {384, -15}, {768, 30});
        add(fixed({768, 30}, all), {384, 1039}, {768, 30});
        add(fixed({30, 1024}, all), {-15, 512}, {30, 1024});
        add(fixed({30, 1024}, all), {783, 512}, {30, 1024});
        for (int i = 0; i < 200; ++i)  // 16 x 12.5 rows of 44-point bricks with gaps
            add(fixed({40, 40}, 6), {30 + 22 + 44 * (i % 16), 450 + 44 * (i / 16)}, {40, 40});
        for (int i = 0; i < balls; ++i) {
            PhysicsBody* b = PhysicsBody::createCircle(14);
            b->setGravityEnable(false);
            b->setCategoryBitmask(3);
            b->setCollisionBitmask(12);
            b->setContactTestBitmask(2);
            add(b, {randomReal(20, 748), randomReal(20, 430)}, {28, 28});
            const float a = randomReal(0, 6.2831853f);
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
        benchmark::Counter(static_cast<double>(field.contacts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsStep)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
