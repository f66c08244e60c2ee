// The desktop's own events as the windowed App polls them: the left mouse button is the
// finger (window pixels through the letterbox), Escape is the back key, minimising and
// restoring the window send the game to the background and back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "support/EngineHarness.h"

namespace {

using namespace engine;

class DesktopEventsTest : public ::testing::Test {
protected:
    DesktopEventsTest() : h_(options()) {}
    static test::HarnessOptions options() {
        test::HarnessOptions o;
        o.render = RenderMode::Window;
        return o;
    }
    void SetUp() override {
        // Each harness opens a new window: take the newest.
        for (Uint32 id = 1; id < 256; ++id) {
            if (SDL_Window* w = SDL_GetWindowFromID(id)) window_ = w;
        }
        if (!window_ || !h_.app().renderer()) GTEST_SKIP() << "no window under this video driver";
    }
    static void push(SDL_Event e) { SDL_PushEvent(&e); }
    static SDL_Event mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }
    test::EngineHarness h_;
    SDL_Window* window_ = nullptr;
};

TEST_F(DesktopEventsTest, MouseIsTheFingerThroughTheLetterbox) {
    std::vector<Vec2> began;
    Layer* layer = Layer::create();
    h_.scene()->addChild(layer);
    TouchListener l;
    l.onTouchBegan = [&](Touch* t) {
        began.push_back(t->getLocation());
        return true;
    };
    layer->addTouchListener(l);

    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    push(mouse(SDL_MOUSEBUTTONDOWN, w / 2, h / 2));
    push(mouse(SDL_MOUSEBUTTONUP, w / 2, h / 2));
    SDL_Event right = mouse(SDL_MOUSEBUTTONDOWN, 5, 5);
    right.button.button = SDL_BUTTON_RIGHT;  // not the finger
    push(right);
    h_.step();
    ASSERT_EQ(began.size(), 1u);
    // The window's centre is the frame's centre, the centre of the design area.
    EXPECT_NEAR(began[0].x, 384, 2);
    EXPECT_NEAR(began[0].y, 512, 2);
}

TEST_F(DesktopEventsTest, EscapeIsTheBackKeyAndMinimisingIsTheBackground) {
    struct KeyLayer : Layer {
        std::vector<KeyCode> released;
        void onKeyReleased(KeyCode k) override { released.push_back(k); }
    };
    auto* layer = new KeyLayer();
    EXPECT_TRUE(layer->init());
    layer->autorelease();
    layer->setKeyboardEnabled(true);
    h_.scene()->addChild(layer);

    SDL_Event key{};
    key.type = SDL_KEYUP;
    key.key.keysym.sym = SDLK_ESCAPE;
    push(key);
    h_.step();
    EXPECT_EQ(layer->released, std::vector<KeyCode>{KeyCode::Back});

    SDL_Event win{};
    win.type = SDL_WINDOWEVENT;
    win.window.event = SDL_WINDOWEVENT_MINIMIZED;
    push(win);
    h_.step();
    EXPECT_FALSE(h_.app().isAnimating());
    win.window.event = SDL_WINDOWEVENT_RESTORED;
    push(win);
    h_.step();
    EXPECT_TRUE(h_.app().isAnimating());
}

}  // namespace
