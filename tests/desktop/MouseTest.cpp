// The mouse as a desktop player uses it: on the play field the paddle follows the pointer
// with no button held and a click launches; on menus and popups the button under the
// pointer lights up. SDL mouse events are pushed on SDL's own queue and the windowed App
// polls them, as it does for a player (dummy video driver).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "app/SceneHandler.h"
#include "engine/platform/App.h"
#include "engine/platform/DesktopControls.h"
#include "engine/render/Widgets.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameOptions.h"
#include "game/SceneIds.h"
#include "pieces/MyBall.h"
#include "play/PlayScene.h"
#include "support/Harness.h"

namespace {

class Mouse : public ::testing::Test {
protected:
    void TearDown() override {
        harness_.reset();
        GameOptions::instance() = GameOptions();
    }

    void boot() {
        harness_ = test::Harness::windowedGame();
        if (!h().app().renderer()) GTEST_SKIP() << "no window under this video driver";
        for (Uint32 id = 1; id < 256; ++id) {
            if (SDL_Window* w = SDL_GetWindowFromID(id)) window_ = w;
        }
        if (!window_) GTEST_SKIP() << "no window under this video driver";
        h().step(70);
        h().settle();
        ASSERT_EQ(SceneHandler::sharedSceneHandler()->getCurSceneID(), SCENE_MAIN);
    }
    PlayScene* play() {
        boot();
        if (IsSkipped()) return nullptr;
        gm()->session().setModeGame(MODE_CLASSIC);
        gm()->session().setLevelPlaying(1);
        gm()->goPlay();
        h().settle();
        h().step(1);
        return PlayScene::running();
    }

    test::Harness& h() { return *harness_; }
    GameManager* gm() { return GameManager::sharedGameManager(); }

    // A design point as window pixels: the frame sits letterboxed in the window.
    SDL_Point windowPoint(const engine::Vec2& design) {
        const engine::Vec2 f = h().app().designToFrame(design);
        int w = 0, wh = 0;
        SDL_GetWindowSize(window_, &w, &wh);
        const engine::Size frame = h().app().getFrameSize();
        const float s = std::min(float(w) / frame.width, float(wh) / frame.height);
        const float bx = (float(w) - frame.width * s) / 2, by = (float(wh) - frame.height * s) / 2;
        return {int(std::lround(bx + f.x * s)), int(std::lround(by + f.y * s))};
    }
    // The pointer moving to a design point with the buttons given held.
    void moveTo(const engine::Vec2& design, Uint32 buttons = 0) {
        const SDL_Point p = windowPoint(design);
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = p.x, e.motion.y = p.y, e.motion.state = buttons;
        SDL_PushEvent(&e);
        h().step(1);
    }
    void button(Uint32 type, const engine::Vec2& design) {
        const SDL_Point p = windowPoint(design);
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT, e.button.x = p.x, e.button.y = p.y;
        SDL_PushEvent(&e);
        h().step(1);
    }

    std::unique_ptr<test::Harness> harness_;
    SDL_Window* window_ = nullptr;
};

float screenX(float share) {
    const engine::App& app = engine::App::instance();
    return app.getVisibleOrigin().x + app.getVisibleSize().width * share;
}

TEST_F(Mouse, PaddleFollowsThePointerWithoutAButtonAndAClickLaunches) {
    PlayScene* p = play();
    if (IsSkipped()) return;
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->getHeldBalls().size(), 1u);
    engine::RefPtr<MyBall> ball = p->getHeldBalls()[0];
    const float y = 300;
    const float pixel = 768.0f / 1024.0f * 2;  // two window pixels' worth, in design points

    // Left, right, and far past the wall: the paddle stands under the pointer, inside its
    // limits, the resting ball on it.
    struct Case {
        float share;
        bool pastTheWall;
    };
    for (const Case c : {Case{0.3f, false}, Case{0.7f, false}, Case{0.999f, true}}) {
        SCOPED_TRACE(c.share);
        moveTo({screenX(c.share), y});
        const float x = p->getPaddle()->getPositionX();
        if (c.pastTheWall)
            EXPECT_LT(x, screenX(c.share) - 10);
        else
            EXPECT_NEAR(x, screenX(c.share), pixel);
        EXPECT_NEAR(ball->getPositionX(), x, 0.01f);
        EXPECT_EQ(p->getHeldBalls().size(), 1u);  // moving alone launches nothing
    }
    const float rightmost = p->getPaddle()->getPositionX();
    moveTo({screenX(0.999f), y - 200});  // straight down: nothing moves
    EXPECT_FLOAT_EQ(p->getPaddle()->getPositionX(), rightmost);

    // A click launches; the paddle stays where it was.
    const engine::Vec2 at{screenX(0.6f), y};
    moveTo(at);
    const float before = p->getPaddle()->getPositionX();
    button(SDL_MOUSEBUTTONDOWN, at);
    EXPECT_EQ(p->getHeldBalls().size(), 1u);
    button(SDL_MOUSEBUTTONUP, at);
    h().step(1);
    EXPECT_TRUE(p->getHeldBalls().empty());
    EXPECT_GT(ball->getVelocity().y, 0.0f);
    EXPECT_FLOAT_EQ(p->getPaddle()->getPositionX(), before);

    // The drag with the button held still moves the paddle by the pointer's way.
    button(SDL_MOUSEBUTTONDOWN, at);
    moveTo({at.x - 100, y}, SDL_BUTTON_LMASK);
    EXPECT_NEAR(p->getPaddle()->getPositionX(), before - 100, pixel);
    button(SDL_MOUSEBUTTONUP, {at.x - 100, y});
}

// The enabled, shown buttons under `node`.
void collectButtons(engine::Node* node, std::vector<engine::Button*>& out) {
    for (engine::Node* c : node->getChildren()) {
        if (!c->isVisible()) continue;
        if (auto* b = dynamic_cast<engine::Button*>(c); b && b->isEnabled()) out.push_back(b);
        collectButtons(c, out);
    }
}

engine::Vec2 centreOf(const engine::Node* n) {
    const engine::Rect r = n->getWorldBoundingBox();
    return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
}

// With aim on, a click launches the way the pointer was sweeping, as a drag does on a phone:
// a sweep to the right leans the ball right, to the left leans it left, and a pointer held
// still (its sweep faded) sends it straight up.
TEST_F(Mouse, WithAimAClickLaunchesTheWayThePointerSwept) {
    struct Case {
        const char* name;
        float from, to;  // shares of the screen's width
        int restFrames;  // frames the pointer rests before the click
        int side;        // -1 left, 0 straight up, 1 right
    };
    for (const Case c :
         {Case{"sweep right", 0.35f, 0.6f, 0, 1}, Case{"sweep left", 0.65f, 0.4f, 0, -1},
          Case{"held still", 0.35f, 0.6f, 120, 0}}) {
        SCOPED_TRACE(c.name);
        PlayScene* p = play();
        if (IsSkipped()) return;
        ASSERT_NE(p, nullptr);
        gm()->progress().setAimOn(true);
        ASSERT_EQ(p->getHeldBalls().size(), 1u);
        engine::RefPtr<MyBall> ball = p->getHeldBalls()[0];
        const float y = 300;
        for (int i = 0; i <= 8; ++i)
            moveTo({screenX(c.from + (c.to - c.from) * float(i) / 8.0f), y});
        h().step(c.restFrames);
        const engine::Vec2 at{screenX(c.to), y};
        button(SDL_MOUSEBUTTONDOWN, at);
        button(SDL_MOUSEBUTTONUP, at);
        h().step(1);
        ASSERT_TRUE(p->getHeldBalls().empty());
        const engine::Vec2 v = ball->getVelocity();
        EXPECT_GT(v.y, 0.0f);
        if (c.side == 0)
            EXPECT_NEAR(v.x, 0.0f, 1.0f);
        else
            EXPECT_GT(v.x * float(c.side), 0.2f * v.y);
        gm()->progress().setAimOn(false);
        harness_.reset();
        window_ = nullptr;
    }
}

TEST_F(Mouse, ButtonsUnderThePointerLightUpOnMenusAndPopups) {
    boot();
    if (IsSkipped()) return;
    engine::DesktopControls& controls = h().app().controls();
    const engine::App& app = h().app();
    const engine::Vec2 corner = app.getVisibleOrigin() + engine::Vec2(3, 3);  // no button there

    // The main menu: over a button, off it, over it and out of the window.
    std::vector<engine::Button*> menu;
    collectButtons(app.getRunningScene(), menu);
    auto classic = std::find_if(menu.begin(), menu.end(),
                                [](auto* b) { return b->getName() == "btn_classic"; });
    ASSERT_NE(classic, menu.end());
    engine::RefPtr<engine::Button> b = *classic;
    moveTo(centreOf(b.get()));
    EXPECT_TRUE(b->isHovered());
    EXPECT_EQ(controls.hoveredButton(), b.get());
    moveTo(corner);
    EXPECT_FALSE(b->isHovered());
    EXPECT_EQ(controls.hoveredButton(), nullptr);
    moveTo(centreOf(b.get()));
    ASSERT_TRUE(b->isHovered());
    SDL_Event leave{};
    leave.type = SDL_WINDOWEVENT;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    SDL_PushEvent(&leave);
    h().step(1);
    EXPECT_FALSE(b->isHovered());
    // A button lit when its screen goes lights no more.
    moveTo(centreOf(b.get()));
    gm()->session().setModeGame(MODE_CLASSIC);
    gm()->session().setLevelPlaying(1);
    gm()->goPlay();
    h().settle();
    h().step(1);
    EXPECT_FALSE(b->isHovered());
    EXPECT_EQ(controls.hoveredButton(), nullptr);

    // Paused: the popup's buttons light up and the paddle stays where it is.
    PlayScene* p = PlayScene::running();
    ASSERT_NE(p, nullptr);
    gm()->goPause(p);
    SceneHandler::sharedSceneHandler()->runPopupWithID(p, POPUP_PAUSE);
    h().step(30);
    engine::Node* popup = nullptr;
    for (engine::Node* c : app.getRunningScene()->getChildren())
        if (c->getLocalZOrder() == SceneHandler::kPopupZ) popup = c;
    ASSERT_NE(popup, nullptr);
    std::vector<engine::Button*> popupButtons;
    collectButtons(popup, popupButtons);
    ASSERT_FALSE(popupButtons.empty());
    const float paddle = p->getPaddle()->getPositionX();
    moveTo(centreOf(popupButtons[0]));
    EXPECT_TRUE(popupButtons[0]->isHovered());
    EXPECT_FLOAT_EQ(p->getPaddle()->getPositionX(), paddle);
}

}  // namespace
