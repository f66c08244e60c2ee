// Offscreen rendering: what the frame shows, read back from the PNG it writes.
#include <gtest/gtest.h>

#include <functional>

#include "RenderFixture.h"
#include "engine/core/Scene.h"
#include "engine/platform/App.h"
#include "engine/render/Renderer.h"
#include "engine/render/Widgets.h"
#include "engine/render/internal/SdlRenderer.h"

using namespace engine;

namespace rendertest {
namespace {

struct Expect {
    Vec2 design;  // where to look, in design points
    Color4B colour;
};

// Gives each test a few plain pictures and a 394 x 700 frame. A test builds a small scene, has
// renderToPng draw and save it, and compares single points, given in design units, through at().
// The renderer, App's mapping and at() have to agree on the frame size, so a change of size goes
// through useFrame.
class RenderTest : public RenderFixture {
protected:
    void SetUp() override {
        // The base goes first: it makes the folders the pictures are written to, sets the search
        // paths and empties the caches.
        RenderFixture::SetUp();
        writePng("ipad/images/red.png", 100, 100, {255, 0, 0, 255});
        writePng("ipad/images/green.png", 100, 100, {0, 255, 0, 255});
        writePng("ipad/images/white.png", 100, 100, {255, 255, 255, 255});
        writePng("ipad/images/bar.png", 200, 20, {0, 0, 255, 255});
        // Left half red, right half green: shows mirroring.
        writeStripes("ipad/images/halves.png", 50, 100, {{255, 0, 0, 255}, {0, 255, 0, 255}});
        useFrame({394, 700});
    }

    // Has to run before a scene is rendered or a point looked up: frame_ sizes the renderer, while
    // App holds the frame and design sizes that designToFrame converts with. Changing one without
    // the other would make at() read the wrong pixels.
    void useFrame(Size frame) {
        frame_ = frame;
        App::instance().setFrameSize(frame);
        App::instance().setDesignResolutionSize(768, 1024);
    }

    // Renders `scene` offscreen, writes the PNG and reads it back (owned by the caller).
    SDL_Surface* renderToPng(Node* scene, Color4B overlay = kNoOverlay) {
        // Each call makes a new renderer, gone on return, and reads the picture back from the
        // file, so saving is tested along with drawing. EXPECT is used because gtest's ASSERT
        // needs a function returning void; hence callers check for null.
        auto r = createOffscreenRenderer(frame_);
        EXPECT_NE(r, nullptr);
        if (!r) return nullptr;
        renderFrame(*r, scene, overlay);
        const std::string png = (root_ / "shot.png").string();
        EXPECT_TRUE(r->savePNG(png));
        SDL_Surface* s = IMG_Load(png.c_str());
        EXPECT_NE(s, nullptr) << IMG_GetError();
        return s;
    }

    // Design y grows upwards and picture rows downwards; designToFrame does the flip. The result
    // is cut to a whole pixel, so points should lie well inside an area, not on its border.
    Color4B at(SDL_Surface* s, const Vec2& design) const {
        const Vec2 f = App::instance().designToFrame(design);
        return pixelAt(s, int(f.x), int(f.y));
    }

    Size frame_;
};

Sprite* sprite(const char* file, Vec2 at) {
    Sprite* s = Sprite::create(file);
    EXPECT_NE(s, nullptr) << file;
    s->setPosition(at);
    return s;
}

void expectNear(Color4B got, Color4B want, int tolerance) {
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
}

const Vec2 kCentre{384, 512};
const Color4B kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255},
    kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

TEST_F(RenderTest, PngHasTheFrameSizeAndTheSpriteWhereItBelongs) {
    for (Size frame : {Size(394, 700), Size(768, 1024), Size(1080, 1920)}) {
        SCOPED_TRACE(std::to_string(int(frame.width)) + "x" + std::to_string(int(frame.height)));
        useFrame(frame);
        Scene* scene = Scene::create();
        scene->addChild(sprite("red.png", kCentre));
        SDL_Surface* png = renderToPng(scene);
        ASSERT_NE(png, nullptr);
        EXPECT_EQ(png->w, int(frame.width));
        EXPECT_EQ(png->h, int(frame.height));
        for (const Expect& e : {Expect{kCentre, kRed}, Expect{{384 + 45, 512 - 45}, kRed},
                                Expect{{384 + 60, 512}, kBlack}, Expect{{384, 512 + 60}, kBlack},
                                Expect{{100, 100}, kBlack}})
            expectNear(at(png, e.design), e.colour, 2);
        SDL_FreeSurface(png);
    }
}

// Each case builds a small tree and says what some points show.
TEST_F(RenderTest, TreeOrderAndLookReachThePixels) {
    struct Case {
        const char* what;
        std::function<void(Scene*)> build;
        std::vector<Expect> expect;
        int tolerance = 3;
    };
    const std::vector<Case> cases = {
        {"negative z draws below the parent",
         [](Scene* s) {
             Sprite* parent = sprite("red.png", kCentre);
             // Children are placed from the parent's lower left corner, so (50, 50) lays this
             // green square exactly over the red one. Red at 512 - 40 therefore shows that z -1
             // put it underneath, while the child with z 1 covers design y 512 to 612.
             Sprite* under = sprite("green.png", {50, 50});
             Sprite* over = sprite("green.png", {50, 100});  // the parent's top half
             parent->addChild(under, -1);
             parent->addChild(over, 1);
             s->addChild(parent);
         },
         {{{384, 512 - 40}, kRed}, {{384, 512 + 40}, kGreen}}},
        {"equal z keeps the order of adding",
         [](Scene* s) {
             s->addChild(sprite("red.png", kCentre), 2);
             s->addChild(sprite("green.png", kCentre), 2);
         },
         {{kCentre, kGreen}}},
        {"opacity multiplies down the tree",
         [](Scene* s) {
             // 128 / 255 of 128 / 255 of white is about 64 over black. If the parent's opacity
             // were ignored, the pixel would be 128.
             Node* n = Node::create();
             n->setOpacity(128);
             Sprite* w = sprite("white.png", kCentre);
             w->setOpacity(128);
             n->addChild(w);
             s->addChild(n);
         },
         {{kCentre, {64, 64, 64, 255}}}},
        {"an invisible parent hides its children",
         [](Scene* s) {
             Node* n = Node::create();
             n->setVisible(false);
             n->addChild(sprite("white.png", kCentre));
             s->addChild(n);
         },
         {{kCentre, kBlack}}},
        {"rotation turns the picture clockwise about the anchor",
         [](Scene* s) {
             Sprite* bar = sprite("bar.png", kCentre);
             bar->setRotation(90);
             s->addChild(bar);
         },
         {{{384, 512 + 80}, kBlue}, {{384, 512 - 80}, kBlue}, {{384 + 60, 512}, kBlack}}},
        {"rotation and the anchor: a corner anchor swings the picture",
         [](Scene* s) {
             Sprite* bar = sprite("bar.png", kCentre);
             // The turn is about the middle of the bar's left end, so its 200 units run down from
             // y 512 to 312: 512 - 150 is blue and 512 + 60 is black.
             bar->setAnchorPoint({0, 0.5f});
             bar->setRotation(90);  // clockwise: the bar now hangs below its anchor
             s->addChild(bar);
         },
         {{{384, 512 - 150}, kBlue}, {{384, 512 + 60}, kBlack}}},
        {"scale stretches, negative x scale mirrors",
         [](Scene* s) {
             Sprite* h = sprite("halves.png", kCentre);
             h->setScale(-2, 1);
             s->addChild(h);
         },
         {{{384 - 80, 512}, kGreen}, {{384 + 80, 512}, kRed}, {{384 + 120, 512}, kBlack}}},
        {"flipped x mirrors too",
         [](Scene* s) {
             Sprite* h = sprite("halves.png", kCentre);
             h->setFlippedX(true);
             s->addChild(h);
         },
         {{{384 - 30, 512}, kGreen}, {{384 + 30, 512}, kRed}}},
        {"mirrored and rotated",
         [](Scene* s) {
             Sprite* h = sprite("halves.png", kCentre);
             // The order counts: mirroring first puts red on the right, and the clockwise quarter
             // turn then brings it to the bottom. Turning first would leave red at the top, since
             // a left-right mirror doesn't change that.
             h->setScale(-1, 1);
             h->setRotation(90);
             s->addChild(h);
         },
         {{{384, 512 - 30}, kRed}, {{384, 512 + 30}, kGreen}}},
        {"colour tints the sprite",
         [](Scene* s) {
             Sprite* w = sprite("white.png", kCentre);
             w->setColor({255, 0, 0});
             s->addChild(w);
         },
         {{kCentre, kRed}}},
        {"additive sprites add light",
         [](Scene* s) {
             s->addChild(sprite("red.png", kCentre));
             Sprite* glow = sprite("green.png", kCentre);
             glow->setAdditive(true);
             s->addChild(glow);
         },
         {{kCentre, {255, 255, 0, 255}}}},
        {"a colour layer and a panel fill their rectangles",
         [](Scene* s) {
             // The layer starts at the design origin and covers 0 to 200, so (250, 250) is
             // outside. The panel spreads right and up from its position rather than around it,
             // which is why 10 units to the left is black.
             s->addChild(LayerColor::create({0, 0, 255, 255}, 200, 200));
             Panel* p = Panel::create();
             p->setBackgroundColor({255, 0, 0, 255});
             p->setContentSize({100, 100});
             p->setPosition(kCentre);
             s->addChild(p);
         },
         {{{100, 100}, kBlue},
          {{250, 250}, kBlack},
          {{384 + 50, 512 + 50}, kRed},
          {{384 - 10, 512}, kBlack}}},
        {"a stretched image fills its size",
         [](Scene* s) {
             ImageView* v = ImageView::create("red.png", TextureResType::Local);
             v->setContentSize({300, 40});
             v->setPosition(kCentre);
             s->addChild(v);
         },
         {{{384 + 140, 512}, kRed}, {{384, 512 + 30}, kBlack}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene* scene = Scene::create();
        c.build(scene);
        SDL_Surface* png = renderToPng(scene);
        ASSERT_NE(png, nullptr);
        for (const Expect& e : c.expect) {
            SCOPED_TRACE("at " + std::to_string(e.design.x) + ", " + std::to_string(e.design.y));
            expectNear(at(png, e.design), e.colour, c.tolerance);
        }
        SDL_FreeSurface(png);
        drainAutoreleasePool();
    }
}

// Frames drawn one after another by one renderer: each starts black, also when the
// frame before was all red, unless an opaque picture hides the whole of it. Large
// pictures whose edges fall between pixels are copied inside and blended at the edges.
TEST_F(RenderTest, EachFrameStartsBlackUnlessAPictureHidesIt) {
    struct Case {
        const char* what;
        std::function<void(Scene*)> build;
        std::vector<Expect> expect;
    };
    auto big = [](const char* file, float scale, uint8_t opacity = 255,
                  Color3B tint = {255, 255, 255}) {
        return [=](Scene* s) {
            Sprite* p = sprite(file, kCentre);
            p->setScale(scale);
            p->setOpacity(opacity);
            p->setColor(tint);
            s->addChild(p);
        };
    };
    // The 400-unit picture at 0.8284 reaches about 166 units from the centre, so edge (150 across)
    // is inside and corner (250 across, 400 down) outside. At 20.3 the 100-unit pictures reach
    // 1015 units and hide the frame.
    const Vec2 corner{384 - 250, 512 - 400}, edge{384 + 150, 512};
    const std::vector<Case> cases = {
        {"nothing drawn", [](Scene*) {}, {{kCentre, kBlack}, {corner, kBlack}}},
        {"an opaque picture over part of the frame, edges between pixels",
         big("white_large.png", 0.8284f),
         {{kCentre, kWhite}, {edge, kWhite}, {corner, kBlack}}},
        {"the same, tinted",
         big("white_large.png", 0.8284f, 255, {0, 255, 0}),
         {{kCentre, kGreen}, {edge, kGreen}, {corner, kBlack}}},
        {"an opaque picture over the whole frame",
         big("white.png", 20.3f),
         {{kCentre, kWhite}, {corner, kWhite}}},
        {"a see-through picture over the whole frame",
         big("white.png", 20.3f, 128),
         {{kCentre, {128, 128, 128, 255}}, {corner, {128, 128, 128, 255}}}},
    };
    writePng("ipad/images/white_large.png", 400, 400, kWhite);
    auto r = createOffscreenRenderer(frame_);
    ASSERT_NE(r, nullptr);
    Scene* red = Scene::create();
    // Kept over the whole loop: the pool is drained after each case, which would otherwise free
    // this scene. The release after the loop pairs with it.
    red->retain();
    big("red.png", 20.3f)(red);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Red fills the frame first so that leftovers would show. In the see-through case, white
        // at 128 over black gives 128 in each channel; over a red frame left behind, the red
        // channel would stay 255.
        renderFrame(*r, red, kNoOverlay);
        Scene* scene = Scene::create();
        c.build(scene);
        renderFrame(*r, scene, kNoOverlay);
        const std::string png = (root_ / "frames.png").string();
        ASSERT_TRUE(r->savePNG(png));
        SDL_Surface* s = IMG_Load(png.c_str());
        ASSERT_NE(s, nullptr);
        for (const Expect& e : c.expect) {
            SCOPED_TRACE("at " + std::to_string(e.design.x) + ", " + std::to_string(e.design.y));
            expectNear(at(s, e.design), e.colour, 2);
        }
        // The picture is shrunk to 226.5 pixels: across its right edge, one opaque pixel
        // between the picture and black, blended, not copied.
        if (std::string(c.what).find("part of") != std::string::npos) {
            // Walks right from the centre at x 197. Half of 226.5 is 113.25, so the edge falls at
            // 310.25 and pixel 310 is the one partly covered. Green tells the areas apart: 255 in
            // the white picture, 0 in the black beyond it.
            const Vec2 f = App::instance().designToFrame(kCentre);
            int between = 0;
            for (int x = int(f.x); x < s->w; ++x) {
                const Color4B px = pixelAt(s, x, int(f.y));
                EXPECT_GE(px.a, 250) << "x " << x;  // (blending rounds a little)
                if (px.g != 0 && px.g != 255) ++between;
            }
            EXPECT_EQ(between, 1);
        }
        SDL_FreeSurface(s);
        drainAutoreleasePool();
    }
    red->release();
}

TEST_F(RenderTest, OverlayCoversTheWholeFrame) {
    Scene* scene = Scene::create();
    scene->addChild(sprite("red.png", kCentre));
    SDL_Surface* png = renderToPng(scene, {255, 255, 255, 255});
    ASSERT_NE(png, nullptr);
    // The overlay is opaque, so nothing of the scene mixes in and a tolerance of 0 holds. (0, 0)
    // and (393, 699) are the frame's first and last pixels.
    for (auto [x, y] : {std::pair{0, 0}, {393, 699}, {197, 350}})
        expectNear(pixelAt(png, x, y), kWhite, 0);
    SDL_FreeSurface(png);
}

// The texture cache keeps pictures for the process while renderers come and go (App's
// reset), and a label's texture is replaced under a live renderer.
TEST_F(RenderTest, TexturesOutliveRenderersAndTheOtherWayRound) {
    Scene* scene = Scene::create();
    scene->retain();
    scene->addChild(sprite("green.png", kCentre));
    // renderToPng makes and drops a renderer each time while the picture stays in the texture
    // cache, so the second pass draws it with a renderer that has never seen it.
    for (int i = 0; i < 2; ++i) {
        SDL_Surface* png = renderToPng(scene);
        ASSERT_NE(png, nullptr);
        expectNear(at(png, kCentre), kGreen, 0);
        SDL_FreeSurface(png);
    }
    auto r = createOffscreenRenderer(frame_);
    renderFrame(*r, scene, kNoOverlay);
    // Here the picture goes first: the child is removed, the pool drained and the cache emptied
    // while r lives on, having drawn it in the frame before. Another frame and the end of r must
    // then manage without it.
    scene->removeAllChildren();
    drainAutoreleasePool();
    TextureCache::instance().clear();  // the last reference to the picture goes
    renderFrame(*r, scene, kNoOverlay);
    r.reset();
    scene->release();
}

}  // namespace
}  // namespace rendertest

namespace rendertest {
namespace {

// The window back-end (on SDL's dummy video driver in tests): the frame it shows fits the
// window with its aspect kept, and mouse positions map back into frame pixels.
TEST_F(RenderTest, WindowShowsTheFrameAndMapsTheMouseBack) {
    // Removed first so that the value checked below comes from createWindow, not from the shell or
    // an earlier test.
    unsetenv("SDL_RENDER_DRIVER");
    auto r = SdlRenderer::createWindow("Tessellon", frame_);
    if (!r) GTEST_SKIP() << "no video driver can open a window here";
    EXPECT_STREQ(getenv("SDL_RENDER_DRIVER"), "software");
    EXPECT_STREQ(getenv("SDL_FRAMEBUFFER_ACCELERATION"), "0");
    EXPECT_EQ(r->getFrameSize(), frame_);
    Scene* scene = Scene::create();
    scene->addChild(sprite("red.png", kCentre));
    renderFrame(*r, scene, kNoOverlay);  // presents into the window
    const std::string png = (root_ / "window.png").string();
    ASSERT_TRUE(r->savePNG(png));
    SDL_Surface* s = IMG_Load(png.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 394);  // the frame, not the window
    expectNear(at(s, kCentre), kRed, 2);
    SDL_FreeSurface(s);

    int ww = 0, wh = 0;
    SDL_Window* w = r->window();
    ASSERT_NE(w, nullptr);
    SDL_GetWindowSize(w, &ww, &wh);
    const Vec2 centre = r->windowToFrame({ww / 2.0f, wh / 2.0f});
    EXPECT_NEAR(centre.x, 197, 2);
    EXPECT_NEAR(centre.y, 350, 2);
    // A window twice as wide: bars left and right, the frame in the middle.
    SDL_SetWindowSize(w, 2 * ww, wh);
    SDL_GetWindowSize(w, &ww, &wh);
    renderFrame(*r, scene, kNoOverlay);
    // A point in the left bar maps to a negative x rather than being clamped to the frame, and one
    // in the right bar to more than 394.
    EXPECT_LT(r->windowToFrame({5, wh / 2.0f}).x, 0);
    // The bars are black, also under a picture that hides the whole frame.
    scene->addChild(sprite("white.png", kCentre));
    // back() is the sprite just added: at equal z it is kept last. At 2030 units across it would
    // spill into the bars if drawing weren't held to the frame.
    scene->getChildren().back()->setScale(20.3f);
    renderFrame(*r, scene, kNoOverlay);
    // Looks at the window's own pixels, not at a saved PNG, since the bars are no part of the
    // frame. Without a window surface these colour checks are left out.
    if (SDL_Surface* shown = SDL_GetWindowSurface(w)) {
        expectNear(pixelAt(shown, 2, shown->h / 2), kBlack, 0);
        expectNear(pixelAt(shown, shown->w - 3, shown->h / 2), kBlack, 0);
        expectNear(pixelAt(shown, shown->w / 2, shown->h / 2), kWhite, 0);
    }
    EXPECT_NEAR(r->windowToFrame({ww / 2.0f, wh / 2.0f}).x, 197, 2);
    EXPECT_GT(r->windowToFrame({ww - 5.0f, wh / 2.0f}).x, 394);
}

}  // namespace
}  // namespace rendertest
