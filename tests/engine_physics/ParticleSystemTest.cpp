// Particle systems: definition files (and their faults), sizes set by code, the two
// position types, and drawing through the renderer's geometry call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Particles.h"
#include "engine/render/Renderer.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// Writes small particle definitions into a temporary directory, loads them as systems and steps
// these by hand with this fixed frame time. What a system draws goes to a recording renderer, and
// the tests measure size and position on the recorded quads. Log lines are captured, so a refused
// file can be checked by its message. Particles are born in update, so a test has to update before
// it draws.
constexpr float kStep = 1.0f / 60.0f;

// Keeps the last geometry drawn.
class GeometryRecorder : public Renderer {
public:
    void prepareTexture(Texture*) override {}
    void drawTexture(Texture*, const Rect&, const Rect&, const Node::Transform&, const Color3B&,
                     uint8_t, bool, bool) override {}
    void drawRect(const Rect&, const Node::Transform&, const Color4B&) override {}
    void drawGeometry(Texture*, const std::vector<Vertex>& v, const std::vector<int>& i,
                      bool add) override {
        // Copied, so the tests can look at the geometry after the draw call is over. A new call
        // replaces the old lists, while the call count goes on rising.
        vertices = v;
        indices = i;
        additive = add;
        ++calls;
    }
    bool savePNG(const std::string&) override { return false; }

    // Quad q's width and centre (four vertices per particle).
    float width(size_t q) const {
        // Holds for quads that are not rotated, where vertices 0 and 1 differ in x by the full
        // width. The index is not checked, so q must be below the number of particles drawn.
        return vertices[4 * q + 1].position.x - vertices[4 * q].position.x;
    }
    Vec2 centre(size_t q) const {
        // Vertices 0 and 2 are opposite corners, so their mean is the centre: (105, 115) and (115,
        // 125) give (110, 120).
        return (vertices[4 * q].position + vertices[4 * q + 2].position) * 0.5f;
    }

    std::vector<Vertex> vertices;
    std::vector<int> indices;
    bool additive = false;
    int calls = 0;
};

class ParticleFiles : public ::testing::Test {
protected:
    ParticleFiles() {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        root_ = fs::path(::testing::TempDir()) / ("particles_" + std::to_string(::getpid()));
        fs::create_directories(root_);
        FileUtils::instance().setDataRoot(root_.string());
        FileUtils::instance().setSearchPaths({});
        logsink::setQuiet(true);
        logsink::setCapture(true);
        logsink::clearCaptured();
        // A fixed seed makes each run draw the same random numbers.
        seedRandom(7);
    }
    ~ParticleFiles() override {
        // No frame loop runs here to empty the pool, so systems left in it by the test are
        // released now and do not reach the next test.
        drainAutoreleasePool();
        fs::remove_all(root_);
    }
    void write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a system is loaded from it.
        std::ofstream(root_ / name) << text;
    }
    // A system of still particles that all live exactly `life` seconds.
    ParticleSystem* still(const std::string& extra, float life = 10) {
        // 600 per second is 10 in one 1/60 s step, which is also the maximum, so a single update
        // fills the system. The extra text is pasted in after the last value and must therefore be
        // empty or start with a comma.
        write("still.plist", R"({"emissionRate": 600, "maxParticles": 10, "speed": 0,
                               "life": )" +
                                 std::to_string(life) + R"(, "startSize": 10)" + extra + "}");
        return ParticleSystem::create("still.plist");
    }

    fs::path root_;
};

TEST_F(ParticleFiles, BadFileGivesOneLogLineNamingItAndNoSystem) {
    struct Case {
        const char* contents;  // nullptr: no file at all
        const char* problem;
    };
    const Case cases[] = {
        {nullptr, "not found"},
        {"{\"life\": 1,", "not valid JSON"},
        {"[1, 2]", "not a JSON object"},
        {"{\"life\": \"long\"}", "\"life\""},
        {"{\"maxParticles\": 2.5}", "\"maxParticles\""},
        {"{\"startColor\": [1, 1, 1]}", "\"startColor\""},
        {"{\"gravity\": [0, \"down\"]}", "\"gravity\""},
        {"{\"blend\": \"glow\"}", "\"blend\""},
        {"{\"positionType\": \"grouped\"}", "\"positionType\""},
        {"{\"life\": 0}", "\"life\""},
        // Numbers no float holds, or far past any effect: refused before they are used.
        {"{\"life\": 1e39}", "\"life\""},
        {"{\"emissionRate\": 1e300}", "\"emissionRate\""},
        {"{\"gravity\": [0, -1e39]}", "\"gravity\""},
        {"{\"speed\": 1e12}", "\"speed\""},
        {"{\"startColor\": [1, 1, 1e39, 1]}", "\"startColor\""},
    };
    for (const Case& c : cases) {
        if (c.contents)
            write("bad.plist", c.contents);
        else
            fs::remove(root_ / "bad.plist");
        // Each case must see only its own line, or the count below would grow from case to case.
        logsink::clearCaptured();
        EXPECT_EQ(ParticleSystem::create("bad.plist"), nullptr) << c.problem;
        const auto& lines = logsink::captured();
        // Has to stop the test on failure, because the first line is read right after it.
        ASSERT_EQ(lines.size(), 1u) << c.problem;
        EXPECT_NE(lines[0].find("bad.plist"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.problem), std::string::npos) << lines[0];
    }
}

TEST_F(ParticleFiles, DeepNestingIsRefusedWhileParsing) {
    // The nesting sits under a key of its own beside a valid life, so the depth alone is the
    // reason for refusal.
    write("deep.plist",
          "{\"life\": 1, \"note\": " + std::string(200, '[') + std::string(200, ']') + "}");
    EXPECT_EQ(ParticleSystem::create("deep.plist"), nullptr);
    const auto& lines = logsink::captured();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("deep.plist"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("nested deeper than"), std::string::npos) << lines[0];
}

TEST_F(ParticleFiles, MissingTextureIsLoggedAndPlainQuadsAreDrawn) {
    ParticleSystem* ps = still(R"(, "texture": "nowhere.png", "blend": "additive")");
    ASSERT_NE(ps, nullptr);
    // Exactly one line, and the system exists all the same: a missing texture is reported but does
    // not make the file invalid.
    ASSERT_EQ(logsink::captured().size(), 1u);
    EXPECT_NE(logsink::captured()[0].find("nowhere.png"), std::string::npos);
    ps->update(kStep);
    GeometryRecorder r;
    ps->draw(r, {}, 255);
    // Ten particles give 40 vertices and 60 indices, two triangles for each quad.
    EXPECT_EQ(r.vertices.size(), 4 * ps->getParticleCount());
    EXPECT_EQ(r.indices.size(), 6 * ps->getParticleCount());
    EXPECT_TRUE(r.additive);
}

TEST_F(ParticleFiles, SizesSetByCodeShapeNewParticles) {
    ParticleSystem* ps = still(R"(, "endSize": 20)", 1.0f);
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->getStartSize(), 10);
    EXPECT_EQ(ps->getEndSize(), 20);
    // Set before the first update, because particles take their sizes when they are born.
    ps->setStartSize(40);
    ps->setEndSize(80);
    ps->update(kStep);  // ten particles are born
    ASSERT_EQ(ps->getParticleCount(), 10u);
    for (int i = 0; i < 30; ++i) ps->update(kStep);  // half their life
    GeometryRecorder r;
    ps->draw(r, {}, 255);
    // Halfway from 40 to 80 is 60. The sizes from the file would have given 15, halfway from 10 to
    // 20.
    for (size_t q = 0; q < 10; ++q) EXPECT_NEAR(r.width(q), 60, 0.01f);
}

TEST_F(ParticleFiles, FreeParticlesStayInTheWorldRelativeOnesMoveWithTheParent) {
    struct Case {
        const char* type;
        float shift;  // how far the particles move when the parent moves 100 to the right
    };
    for (const Case c : {Case{"free", 0}, Case{"relative", 100}}) {
        ParticleSystem* ps = still(std::string(R"(, "positionType": ")") + c.type + "\"");
        ASSERT_NE(ps, nullptr);
        RefPtr<Node> parent(Node::create());
        parent->setPosition(100, 100);
        parent->addChild(ps);
        ps->setPosition(10, 20);
        ps->update(kStep);
        GeometryRecorder r;
        ps->draw(r, {}, 255);
        const Vec2 before = r.centre(0);
        // The parent's (100, 100) plus the system's own (10, 20) gives (110, 120) for both types;
        // they differ only once the parent moves.
        EXPECT_NEAR(before.x, 110, 0.01f) << c.type;
        EXPECT_NEAR(before.y, 120, 0.01f) << c.type;
        parent->setPosition(200, 100);
        // Drawn again without an update in between, so any shift comes from the parent's new
        // position and not from the particles' own motion.
        ps->draw(r, {}, 255);
        EXPECT_NEAR(r.centre(0).x - before.x, c.shift, 0.01f) << c.type;
    }
}

TEST_F(ParticleFiles, FiniteSystemStopsEmittingAndRunsOut) {
    write("burst.plist", R"({"duration": 0.5, "emissionRate": 120, "life": 0.25,
                            "maxParticles": 100})");
    ParticleSystem* ps = ParticleSystem::create("burst.plist");
    ASSERT_NE(ps, nullptr);
    size_t most = 0;
    int frames = 0;
    // The limit of 600 frames turns a system that never runs out into a failed check instead of an
    // endless loop.
    for (; frames < 600 && (ps->isActive() || ps->getParticleCount() > 0); ++frames) {
        ps->update(kStep);
        most = std::max(most, ps->getParticleCount());
    }
    EXPECT_FALSE(ps->isActive());
    EXPECT_EQ(ps->getParticleCount(), 0u);
    EXPECT_NEAR(frames, 45, 2);  // 0.5 s of emission and 0.25 s of the last ones' life
    // At 120 per second and 0.25 s of life, births and deaths balance at 120 * 0.25 = 30
    // particles, well below the maximum of 100.
    EXPECT_NEAR(static_cast<double>(most), 30, 2);
    // Nothing is drawn once it has run out.
    GeometryRecorder r;
    ps->draw(r, {}, 255);
    // The geometry call is left out altogether, not made with empty lists.
    EXPECT_EQ(r.calls, 0);
}

// With auto-remove on, a finished system leaves its parent the frame its last particle
// dies, not when it stops emitting; off (the default), or never finishing, it stays.
TEST_F(ParticleFiles, AutoRemoveTakesAFinishedSystemOutOfItsParent) {
    write("burst.plist", R"({"duration": 0.5, "emissionRate": 120, "life": 0.25,
                            "maxParticles": 100})");
    write("endless.plist", R"({"duration": -1, "emissionRate": 120, "life": 0.25,
                              "maxParticles": 100})");
    struct Case {
        const char* file;
        bool autoRemove;
        bool leaves;
    };
    for (const Case c : {Case{"burst.plist", true, true}, Case{"burst.plist", false, false},
                         Case{"endless.plist", true, false}}) {
        SCOPED_TRACE(std::string(c.file) + (c.autoRemove ? " auto-remove" : " kept"));
        RefPtr<Node> parent(Node::create());
        // Leaving the parent drops the parent's reference, and the system is still asked for its
        // parent afterwards, so the test holds one of its own.
        RefPtr<ParticleSystem> ps(ParticleSystem::create(c.file));
        ASSERT_TRUE(ps);
        ps->setAutoRemoveOnFinish(c.autoRemove);
        parent->addChild(ps.get());
        int frames = 0;
        for (; frames < 600 && ps->getParent(); ++frames) {
            // Taken before the update: emission is over but particles remain. If some also survive
            // the update, the system must still be in its parent.
            const bool lastOnes = !ps->isActive() && ps->getParticleCount() > 0;
            ps->update(kStep);
            if (lastOnes && ps->getParticleCount() > 0) {
                EXPECT_EQ(ps->getParent(), parent.get());
            }
        }
        // A system that stays runs the loop to its limit of 600 frames, ten seconds, far beyond
        // the 0.75 s the finite one needs.
        EXPECT_EQ(ps->getParent() == nullptr, c.leaves);
        if (c.leaves) {
            EXPECT_NEAR(frames, 46, 2);  // 0.75 s of life, then the empty frame
        }
    }
}

}  // namespace
