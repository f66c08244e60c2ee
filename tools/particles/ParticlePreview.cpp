// particle_preview: shows one of the game's particle effects on an empty night-blue field
// and saves a picture of it mid-flight, for looking at effects without playing. It can
// also show a level's bricks on the play field's background and walls.
//
//   particle_preview DATA_DIR EFFECT OUTPUT.png [FRAME_SIZE]
//
// EFFECT is brickbreak, ballboost or boomexp, or level1 .. level39. The boost trail is
// drawn behind a big ball that circles the field, as it follows the ball in play.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/App.h"
#include "engine/render/Layout.h"
#include "engine/render/Particles.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "pieces/Brick.h"

namespace {

struct Shot {
    const char* effect;
    const char* file;
    int frame;  // the frame the picture is taken at (60 a second)
    bool moving;
};

const Shot kShots[] = {
    {"brickbreak", "particle_brickbreak.plist", 9, false},
    {"ballboost", "particle_ballboost.plist", 75, true},
    {"boomexp", "particle_boomexp.plist", 20, false},
};

class PreviewDelegate : public engine::ApplicationDelegate {
public:
    PreviewDelegate(const Shot& shot, int level) : shot_(shot), level_(level) {}
    engine::AppConfiguration configuration() const override {
        return {"particle preview", {768, 1024}};
    }

    bool applicationDidFinishLaunching() override {
        engine::App& app = engine::App::instance();
        app.createWindow("particle preview", app.getFrameSize());
        app.setDesignResolutionSize(768, 1024);
        engine::FileUtils::instance().setSearchPaths(
            {"ipad/images", "ipad/layers", "ipad/partical", "fonts", "sounds"});
        if (!engine::SpriteFrameCache::instance().addSpriteFramesWithFile("image.plist"))
            engine::log("preview: no atlas image.plist; pictures will be missing");

        engine::Scene* scene = engine::Scene::create();
        if (level_ > 0) return showLevel(scene);
        scene->addChild(engine::LayerColor::create(engine::Color4B(34, 31, 92, 255)), 0);
        system_ = engine::ParticleSystem::create(shot_.file);
        if (!system_) return false;
        const engine::Size visible = app.getVisibleSize();
        const float k = visible.width / 768.0f;  // the play field's effect scaling
        system_->setStartSize(system_->getStartSize() * k);
        system_->setStartSizeVar(system_->getStartSizeVar() * k);
        system_->setEndSize(system_->getEndSize() * k);
        system_->setEndSizeVar(system_->getEndSizeVar() * k);
        centre_ = app.getVisibleOrigin() + engine::Vec2(visible.width / 2, visible.height / 2);
        system_->setPosition(centre_);
        scene->addChild(system_, 3);
        if (shot_.moving) {
            ball_ = engine::Sprite::createWithSpriteFrameName("ipad/images/ball_strong.png");
            if (ball_) {
                ball_->setScale(2.0f * k, 2.0f * k);
                scene->addChild(ball_, 10);
            }
        }
        app.runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    // Called once a frame: moves the boosted ball along its circle.
    void frame(long n) {
        if (!shot_.moving || !system_) return;
        const float t = static_cast<float>(n) / 60.0f;
        engine::Vec2 p =
            centre_ + engine::Vec2(220.0f * std::cos(2.2f * t), 160.0f * std::sin(2.2f * t));
        system_->setPosition(p);
        if (ball_) ball_->setPosition(p);
    }

private:
    // The play field as the play scene lays it out: background, the level's bricks, the
    // walls and top bar, scaled as the game scales them.
    bool showLevel(engine::Scene* scene) {
        engine::App& app = engine::App::instance();
        const engine::Size visible = app.getVisibleSize();
        const engine::Vec2 origin = app.getVisibleOrigin();
        const float wf = visible.width / 768.0f, hf = visible.height / 1024.0f;
        if (engine::Sprite* bg = engine::Sprite::create("play_bg.png")) {
            bg->setScale(visible.height / bg->getContentSize().height,
                         visible.height / bg->getContentSize().height);
            bg->setPosition(origin + engine::Vec2(visible.width / 2, visible.height / 2));
            scene->addChild(bg, 0);
        }
        engine::Node* bricks =
            engine::LayoutLoader::createNode("Level_" + std::to_string(level_ - 1) + ".csb");
        if (!bricks) return false;
        bricks->setContentSize(visible);
        engine::doLayout(bricks);
        bricks->setPosition(origin);
        for (engine::Node* b : bricks->getChildren()) {
            const auto look = pieces::parseBrickName(b->getName());
            const bool uniform = look && look->keepsAspect();
            b->setScale(b->getScaleX() * wf, b->getScaleY() * (uniform ? wf : hf));
        }
        scene->addChild(bricks, 1);
        if (engine::Node* root = engine::LayoutLoader::createNode("PlayScene.csb")) {
            root->setContentSize(visible);
            root->setPosition(origin);
            for (engine::Node* c : root->getChildren())
                if (c->getName().find("wall") != std::string::npos) c->setScale(wf, hf);
            if (engine::Node* top = root->getChildByName("wall_2")) top->setScale(wf, wf);
            engine::doLayout(root);
            scene->addChild(root, 2);
        }
        app.runWithScene(scene);
        return true;
    }

    const Shot& shot_;
    int level_ = 0;
    engine::ParticleSystem* system_ = nullptr;
    engine::Sprite* ball_ = nullptr;
    engine::Vec2 centre_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs("usage: particle_preview DATA_DIR EFFECT OUTPUT.png [WxH]\n", stdout);
        return 0;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: particle_preview DATA_DIR EFFECT OUTPUT.png [WxH]\n");
        return 2;
    }
    const Shot* shot = nullptr;
    int level = 0;
    for (const Shot& s : kShots)
        if (std::string(argv[2]) == s.effect) shot = &s;
    static const Shot levelShot{"level", "", 2, false};
    if (std::sscanf(argv[2], "level%d", &level) == 1 && level >= 1) shot = &levelShot;
    if (!shot) {
        std::fprintf(stderr, "particle_preview: unknown effect %s\n", argv[2]);
        return 2;
    }
    engine::AppOptions options;
    options.render = engine::RenderMode::Offscreen;
    options.audio = false;
    options.seed = 7;
    options.seedGiven = true;
    options.dataDir = argv[1];
    if (argc > 4) {
        int w = 0, h = 0;
        if (std::sscanf(argv[4], "%dx%d", &w, &h) == 2) {
            options.frameSize = engine::Size(static_cast<float>(w), static_cast<float>(h));
            options.frameSizeGiven = true;
        }
    }
    options.maxFrames = shot->frame + 2;
    engine::App& app = engine::App::instance();
    app.configure(options);
    PreviewDelegate delegate(*shot, level);
    const std::string out = argv[3];
    long n = 0;
    bool saved = false;
    app.addFrameHook([&] {
        delegate.frame(n);
        // Headless runs draw only when asked: draw the field as the last frame left it.
        if (++n == shot->frame + 1 && app.renderer())
            saved = app.renderNow() && app.renderer()->savePNG(out);
    });
    app.run(delegate);
    if (!saved) {
        std::fprintf(stderr, "particle_preview: no picture written\n");
        return 1;
    }
    std::printf("particle_preview: %s\n", out.c_str());
    return 0;
}
