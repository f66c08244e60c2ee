// The three particle definitions: present in the data tree, readable, a brick burst and
// the bomb's blast that end by themselves, a boost trail that runs until its ball drops
// it, each with its picture in the atlas.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

nlohmann::json readJson(const std::string& path) {
    std::ifstream in(path);
    if (!in) return nullptr;
    return nlohmann::json::parse(in, nullptr, false);
}

struct ParticleCase {
    const char* file;
    bool endsByItself;
    float minSpread;  // how far the fastest particles fly in a life, design points
};

TEST(ParticleData, DefinitionsFitTheirEffect) {
    const ParticleCase cases[] = {
        {"particle_brickbreak.plist", true, 60.0f},
        {"particle_ballboost.plist", false, 0.0f},
        {"particle_boomexp.plist", true, 250.0f},
    };
    nlohmann::json atlas =
        readJson(std::string(TESSELLON_TEST_DATA_DIR) + "/ipad/images/image.plist");
    const bool haveAtlas = !atlas.is_null() && !atlas.is_discarded();
    for (const ParticleCase& c : cases) {
        SCOPED_TRACE(c.file);
        nlohmann::json d =
            readJson(std::string(TESSELLON_TEST_DATA_DIR) + "/ipad/partical/" + c.file);
        ASSERT_TRUE(d.is_object());
        float duration = d.value("duration", -1.0f);
        if (c.endsByItself) {
            EXPECT_GT(duration, 0.0f);
            EXPECT_LT(duration, 0.5f) << "a burst, not a stream";
            // Everything it emits fits at once: the burst is not cut short.
            EXPECT_GE(d.value("maxParticles", 200),
                      static_cast<int>(d.value("emissionRate", 50.0f) * duration));
        } else {
            EXPECT_EQ(duration, -1.0f);
            EXPECT_EQ(d.value("positionType", ""), "free") << "a trail stays where the ball was";
        }
        float life = d.value("life", 1.0f) + d.value("lifeVar", 0.0f);
        float speed = d.value("speed", 100.0f) + d.value("speedVar", 0.0f);
        EXPECT_GE(life * speed, c.minSpread);
        std::string texture = d.value("texture", "");
        EXPECT_EQ(texture.rfind("ipad/particles/", 0), 0u) << texture;
        if (haveAtlas) {
            EXPECT_TRUE(atlas["frames"].contains(texture)) << texture;
        }
    }
}

}  // namespace

#include "engine/core/Files.h"
#include "engine/core/Scene.h"
#include "engine/render/Particles.h"
#include "engine/render/Sprite.h"
#include "support/Harness.h"

namespace {

// Through the engine as the play field uses them: each loads with its picture (no log
// line), a burst and the blast die out by themselves, the boost trail keeps burning.
TEST(ParticleData, EffectsRunTheirCourseInTheEngine) {
    test::HarnessOptions options;
    options.bootGame = false;
    test::Harness h(options);
    engine::FileUtils::instance().setSearchPaths(
        {"ipad/images", "ipad/layers", "ipad/partical", "fonts", "sounds"});
    ASSERT_TRUE(engine::SpriteFrameCache::instance().addSpriteFramesWithFile("image.plist"));
    h.clearLog();

    struct Run {
        const char* file;
        bool endsByItself;
        size_t minAlive;  // particles alive at their fullest, for a burst to look like one
    };
    const Run runs[] = {{"particle_brickbreak.plist", true, 20},
                        {"particle_ballboost.plist", false, 20},
                        {"particle_boomexp.plist", true, 150}};
    for (const Run& r : runs) {
        SCOPED_TRACE(r.file);
        engine::ParticleSystem* ps = engine::ParticleSystem::create(r.file);
        ASSERT_NE(ps, nullptr);
        ps->setPosition(384, 512);
        h.scene()->addChild(ps, 3);
        size_t most = 0;
        for (int frame = 0; frame < 10 * 60; ++frame) {
            h.step();
            most = std::max(most, ps->getParticleCount());
        }
        EXPECT_GE(most, r.minAlive);
        if (r.endsByItself) {
            EXPECT_FALSE(ps->isActive());
            EXPECT_EQ(ps->getParticleCount(), 0u) << "still showing after 10 s";
        } else {
            EXPECT_TRUE(ps->isActive());
            EXPECT_GT(ps->getParticleCount(), 0u);
        }
        ps->removeFromParent();
    }
    EXPECT_TRUE(h.logLines().empty()) << h.logLines().front();
}

}  // namespace
