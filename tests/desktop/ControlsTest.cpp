// The keyboard and the gamepad reach the game only through the paths a finger and the back
// key take: SDL events are pushed on SDL's own queue and the windowed App polls them, as it
// does for a player. The game runs in a window under the dummy video driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/SceneHandler.h"
#include "engine/platform/App.h"
#include "engine/platform/DesktopControls.h"
#include "engine/render/Renderer.h"
#include "engine/render/Widgets.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameOptions.h"
#include "game/SceneIds.h"
#include "pieces/MyBall.h"
#include "play/LaunchArrow.h"
#include "play/PlayScene.h"
#include "support/Harness.h"

namespace {

using Events = std::vector<SDL_Event>;

SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}
SDL_Event pad(Uint32 type, Uint8 button) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.button = button;
    return e;
}
SDL_Event stick(Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    e.caxis.value = value;
    return e;
}
SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// One way of holding a control: the event that presses it and the one that lets it go.
struct Hold {
    const char* name;
    SDL_Event down, up;
};

const Hold RIGHT_ARROW{"arrow", key(SDL_KEYDOWN, SDLK_RIGHT), key(SDL_KEYUP, SDLK_RIGHT)};
const Hold SPACE{"space", key(SDL_KEYDOWN, SDLK_SPACE), key(SDL_KEYUP, SDLK_SPACE)};

class Controls : public ::testing::Test {
protected:
    void TearDown() override {
        harness_.reset();
        GameOptions::instance() = GameOptions();
    }

    // The game in a window, on the main menu.
    void boot() {
        harness_ = test::Harness::windowedGame();
        if (!h().app().renderer()) GTEST_SKIP() << "no window under this video driver";
        h().step(70);
        h().settle();
        ASSERT_EQ(sceneId(), SCENE_MAIN);
    }
    // Then level 1 with its ball resting on the paddle.
    PlayScene* play() {
        boot();
        if (IsSkipped()) return nullptr;
        gm()->session().setModeGame(MODE_CLASSIC);
        gm()->session().setLevelPlaying(1);
        gm()->goPlay();
        h().settle();
        h().step(1);
        PlayScene* p = PlayScene::running();
        EXPECT_NE(p, nullptr);
        if (p) {
            EXPECT_EQ(p->getHeldBalls().size(), 1u);
        }
        return p;
    }

    test::Harness& h() { return *harness_; }
    GameManager* gm() { return GameManager::sharedGameManager(); }
    int sceneId() { return SceneHandler::sharedSceneHandler()->getCurSceneID(); }
    // Events go on SDL's queue; the next frame polls them.
    void send(SDL_Event e, int frames = 1) {
        SDL_PushEvent(&e);
        h().step(frames);
    }
    float paddleX(PlayScene* p) { return p->getPaddle()->getPositionX(); }

    std::unique_ptr<test::Harness> harness_;
};

// -- the paddle ------------------------------------------------------------------------------

TEST_F(Controls, HeldDirectionSweepsThePaddleToTheWallInAboutASecondWithoutLaunching) {
    const Hold holds[] = {
        RIGHT_ARROW,
        {"letter D", key(SDL_KEYDOWN, SDLK_d), key(SDL_KEYUP, SDLK_d)},
        {"d-pad", pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
         pad(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)},
        {"stick", stick(30000), stick(0)},
    };
    for (const Hold& hold : holds) {
        SCOPED_TRACE(hold.name);
        PlayScene* p = play();
        if (IsSkipped()) return;
        ASSERT_NE(p, nullptr);
        const float start = paddleX(p), wall = p->getPaddleMaxX();
        const float ballOffset = p->getHeldBalls()[0]->getPositionX() - start;

        send(hold.down, 15);  // a quarter of a second: under way, not there yet
        EXPECT_GT(paddleX(p), start + 20);
        EXPECT_LT(paddleX(p), wall - 20);
        h().step(45);  // a second in all
        EXPECT_FLOAT_EQ(paddleX(p), wall);
        h().step(30);  // and it stays against the wall
        EXPECT_FLOAT_EQ(paddleX(p), wall);
        send(hold.up, 5);
        EXPECT_FLOAT_EQ(paddleX(p), wall);
        // Moving alone launches nothing; the ball kept its place on the paddle.
        ASSERT_EQ(p->getHeldBalls().size(), 1u);
        EXPECT_NEAR(p->getHeldBalls()[0]->getPositionX() - paddleX(p), ballOffset, 0.01f);
        harness_.reset();
    }
}

// A held key moves the paddle at a useful pace from its first frame: no slow stretch after
// the first step (each later frame's step at least 0.65 visible widths a second, never
// shrinking), a tenth of a second covers more than 50 points, and it grows to the top speed.
TEST_F(Controls, HeldKeyMovesAtAUsefulPaceFromTheFirstFrame) {
    PlayScene* p = play();
    if (IsSkipped()) return;
    ASSERT_NE(p, nullptr);
    const float start = paddleX(p);
    send(RIGHT_ARROW.down);
    float last = paddleX(p);
    const float first = last - start;
    EXPECT_GT(first, 8.0f);
    std::vector<float> steps;
    for (int i = 0; i < 20; ++i) {
        h().step(1);
        steps.push_back(paddleX(p) - last);
        last = paddleX(p);
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 2));
        EXPECT_GE(steps[i], 0.65f * 768.0f / 60.0f);
        if (i > 0) {
            EXPECT_GE(steps[i], steps[i - 1] - 1e-3f);
        }
    }
    EXPECT_GT(first + steps[0] + steps[1] + steps[2] + steps[3] + steps[4], 50.0f);
    const float top = engine::DesktopControls::MAX_SPEED * 768.0f / 60.0f;
    EXPECT_NEAR(steps.back(), top, 0.05f * top);
    send(RIGHT_ARROW.up);
}

TEST_F(Controls, TapNudgesAndBothWaysCancel) {
    PlayScene* p = play();
    if (IsSkipped()) return;
    ASSERT_NE(p, nullptr);
    const float start = paddleX(p);
    // The shortest tap: down and up within one frame.
    SDL_Event down = key(SDL_KEYDOWN, SDLK_LEFT), up = key(SDL_KEYUP, SDLK_LEFT);
    SDL_PushEvent(&down);
    SDL_PushEvent(&up);
    h().step(2);
    const float nudge = start - paddleX(p);
    EXPECT_GT(nudge, 3.0f);
    EXPECT_LT(nudge, 20.0f);
    // Left and right together hold the paddle still.
    send(key(SDL_KEYDOWN, SDLK_LEFT));
    const float before = paddleX(p);
    send(key(SDL_KEYDOWN, SDLK_d), 20);
    EXPECT_FLOAT_EQ(paddleX(p), before);
}

// -- launching -------------------------------------------------------------------------------

TEST_F(Controls, FingerControlLaunchesUpOrTowardTheDrag) {
    struct Case {
        const char* name;
        Hold finger;
        bool dragRight;
    };
    const Case cases[] = {
        {"space, no arrow", SPACE, false},
        {"enter, no arrow",
         {"enter", key(SDL_KEYDOWN, SDLK_RETURN), key(SDL_KEYUP, SDLK_RETURN)},
         false},
        {"gamepad A",
         {"A", pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A),
          pad(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_A)},
         false},
        {"space with right arrow between", SPACE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayScene* p = play();
        if (IsSkipped()) return;
        ASSERT_NE(p, nullptr);
        engine::RefPtr<MyBall> ball = p->getHeldBalls()[0];
        send(c.finger.down, 3);
        if (c.dragRight) {
            send(RIGHT_ARROW.down, 10);
            send(RIGHT_ARROW.up);
        }
        EXPECT_EQ(p->getHeldBalls().size(), 1u);  // pressed, not yet lifted
        send(c.finger.up, 2);
        EXPECT_TRUE(p->getHeldBalls().empty());
        const engine::Vec2 v = ball->getVelocity();
        EXPECT_GT(v.y, 0.0f);
        if (c.dragRight)
            EXPECT_GT(v.x, 0.0f);
        else
            EXPECT_FLOAT_EQ(v.x, 0.0f);
        harness_.reset();
    }
}

// With aim on, the longer an arrow is held under Space the more the launch leans that way,
// up to 60 degrees from the vertical.
TEST_F(Controls, WithAimTheHeldArrowLeansTheLaunch) {
    const Hold LEFT_ARROW{"left", key(SDL_KEYDOWN, SDLK_LEFT), key(SDL_KEYUP, SDLK_LEFT)};
    struct Case {
        const Hold* arrow;
        int frames;
    };
    const Case cases[] = {
        {&RIGHT_ARROW, 1}, {&RIGHT_ARROW, 8}, {&RIGHT_ARROW, 40}, {&LEFT_ARROW, 8}};
    float degrees[4] = {};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(std::string(cases[i].arrow->name) + " for " + std::to_string(cases[i].frames));
        PlayScene* p = play();
        if (IsSkipped()) return;
        ASSERT_NE(p, nullptr);
        gm()->progress().setAimOn(true);
        engine::RefPtr<MyBall> ball = p->getHeldBalls()[0];
        send(SPACE.down, 3);
        send(cases[i].arrow->down, cases[i].frames);
        send(cases[i].arrow->up);
        send(SPACE.up, 2);
        ASSERT_TRUE(p->getHeldBalls().empty());
        const engine::Vec2 v = ball->getVelocity();
        EXPECT_GT(v.y, 0.0f);
        degrees[i] = std::atan2(v.x, v.y) * 180.0f / std::numbers::pi_v<float>;
        harness_.reset();
    }
    EXPECT_GT(degrees[0], 0.0f);
    EXPECT_GT(degrees[1], degrees[0]);
    EXPECT_GT(degrees[2], degrees[1]);
    EXPECT_NEAR(degrees[2], 60.0f, 0.01f);
    EXPECT_NEAR(degrees[3], -degrees[1], 0.5f);
}

// With aim the arrow over the resting ball follows the arrows held with Space down, and once
// keys let go of a drag without Space it points where Space would send the ball.
TEST_F(Controls, WithAimTheLaunchArrowShowsWhatTheKeysWouldDo) {
    PlayScene* p = play();
    if (IsSkipped()) return;
    ASSERT_NE(p, nullptr);
    gm()->progress().setAimOn(true);
    h().step(1);
    ASSERT_NE(p->feedback().getLaunchArrow(), nullptr);
    // Moving alone: the arrow leans while the drag lasts, and stands up again after it.
    send(RIGHT_ARROW.down, 8);
    send(RIGHT_ARROW.up, 2);
    EXPECT_NEAR(p->feedback().getLaunchArrow()->getRotation(), 0.0f, 0.5f);
    // Space down, then an arrow: the arrow leans as the launch will.
    engine::RefPtr<MyBall> ball = p->getHeldBalls()[0];
    send(SPACE.down, 2);
    send(RIGHT_ARROW.down, 8);
    send(RIGHT_ARROW.up, 1);
    const float shown = p->feedback().getLaunchArrow()->getRotation();
    EXPECT_GT(shown, 10.0f);
    send(SPACE.up, 1);
    const engine::Vec2 v = ball->getVelocity();
    EXPECT_NEAR(std::atan2(v.x, v.y) * 180.0f / std::numbers::pi_v<float>, shown, 0.01f);
}

// An arrow held across the press goes on dragging after the lift and launches nothing more.
TEST_F(Controls, ArrowHeldOverTheLiftKeepsDraggingWithoutASecondRelease) {
    PlayScene* p = play();
    if (IsSkipped()) return;
    ASSERT_NE(p, nullptr);
    engine::RefPtr<MyBall> ball = p->getHeldBalls()[0];
    send(RIGHT_ARROW.down, 5);
    send(SPACE.down, 5);
    send(SPACE.up, 2);
    EXPECT_TRUE(p->getHeldBalls().empty());
    EXPECT_GT(ball->getVelocity().x, 0.0f);
    const float x = paddleX(p);
    h().step(5);
    EXPECT_GT(paddleX(p), x);
    // The magnet's catch or a new ball: a held ball waits for the next press.
    send(RIGHT_ARROW.up, 2);
    EXPECT_TRUE(p->getHeldBalls().empty());
}

// One finger at a time: the mouse waits while Space is down, and takes over a keyboard drag.
TEST_F(Controls, MouseAndKeysShareTheOneFinger) {
    PlayScene* p = play();
    if (IsSkipped()) return;
    ASSERT_NE(p, nullptr);
    auto mouse = [](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x, e.motion.y = y, e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT, e.button.x = x, e.button.y = y;
        }
        return e;
    };
    const int y = 300;
    send(SPACE.down);
    send(mouse(SDL_MOUSEBUTTONDOWN, 100, y));
    send(mouse(SDL_MOUSEBUTTONUP, 100, y), 2);
    EXPECT_EQ(p->getHeldBalls().size(), 1u);  // the mouse was a second finger
    send(SPACE.up, 2);
    EXPECT_TRUE(p->getHeldBalls().empty());
    harness_.reset();

    p = play();
    ASSERT_NE(p, nullptr);
    send(RIGHT_ARROW.down, 5);
    const float x = paddleX(p);
    send(mouse(SDL_MOUSEBUTTONDOWN, 100, y));
    h().step(5);
    EXPECT_FLOAT_EQ(paddleX(p), x);  // the arrow gave the finger up
    send(mouse(SDL_MOUSEMOTION, 60, y));
    EXPECT_LT(paddleX(p), x);
    send(RIGHT_ARROW.up);
    EXPECT_EQ(p->getHeldBalls().size(), 1u);
    send(mouse(SDL_MOUSEBUTTONUP, 60, y), 2);
    EXPECT_TRUE(p->getHeldBalls().empty());  // the mouse's lift launches
}

// -- pausing ---------------------------------------------------------------------------------

TEST_F(Controls, PauseKeyAndFocusLossPressThePauseButton) {
    const Hold pauses[] = {
        {"P", key(SDL_KEYDOWN, SDLK_p), key(SDL_KEYUP, SDLK_p)},
        {"Start", pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_START),
         pad(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_START)},
        {"focus lost", windowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
         windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)},
    };
    for (const Hold& pause : pauses) {
        SCOPED_TRACE(pause.name);
        PlayScene* p = play();
        if (IsSkipped()) return;
        ASSERT_NE(p, nullptr);
        send(SPACE.down, 2);  // a finger on the field does not stay down under the popup
        h().audio().clear();
        send(pause.down, 2);
        send(pause.up, 2);
        EXPECT_EQ(gm()->session().getGameStatus(), STATUS_PAUSED);
        EXPECT_NE(h().find("btn_resume"), nullptr);
        if (pause.down.type != SDL_WINDOWEVENT) {
            // A player on the keys finds the popup's first button focused.
            engine::Button* focus = h().app().controls().focusedButton();
            ASSERT_NE(focus, nullptr);
            EXPECT_EQ(focus->getName(), "btn_resume");
        }
        const auto& calls = h().audio().calls();  // the button's own click
        EXPECT_NE(std::find(calls.begin(), calls.end(), "playEffect sound_button.mp3"),
                  calls.end());
        send(SPACE.up, 2);
        EXPECT_EQ(p->getHeldBalls().size(), 1u);
        // Pressed again under the popup: still one popup.
        send(pause.down, 2);
        send(pause.up, 2);
        EXPECT_EQ(gm()->session().getGameStatus(), STATUS_PAUSED);
        harness_.reset();
    }
}

TEST_F(Controls, PointerIsHiddenOnlyWhileTheKeysDriveTheField) {
    PlayScene* p = play();
    if (IsSkipped()) return;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    send(key(SDL_KEYDOWN, SDLK_p), 2);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);  // the pause popup
    send(key(SDL_KEYUP, SDLK_p));
    gm()->goMainMenu();
    h().settle();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(Controls, FocusLossOnAMenuChangesNothing) {
    boot();
    if (IsSkipped()) return;
    const int status = gm()->session().getGameStatus();
    send(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), 5);
    EXPECT_EQ(sceneId(), SCENE_MAIN);
    EXPECT_FALSE(gm()->session().getIsPopup());
    EXPECT_EQ(gm()->session().getGameStatus(), status);
}

// -- menus -----------------------------------------------------------------------------------

TEST_F(Controls, ArrowsMoveADrawnFocusAndEnterPressesIt) {
    boot();
    if (IsSkipped()) return;
    engine::DesktopControls& controls = h().app().controls();
    // Keys other than Escape are not the back key: no quit question.
    send(key(SDL_KEYDOWN, SDLK_SPACE));
    send(key(SDL_KEYUP, SDLK_SPACE), 2);
    EXPECT_FALSE(gm()->session().getIsPopup());
    ASSERT_NE(controls.focusedButton(), nullptr);
    EXPECT_TRUE(controls.focusedButton()->isFocused());

    // Walk the focus until it reaches the classic button; every step lands on a button.
    std::vector<std::string> seen;
    for (SDL_Keycode k :
         {SDLK_UP, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_UP, SDLK_LEFT, SDLK_RIGHT}) {
        if (controls.focusedButton()->getName() == "btn_classic") break;
        engine::Button* before = controls.focusedButton();
        send(key(SDL_KEYDOWN, k));
        send(key(SDL_KEYUP, k));
        ASSERT_NE(controls.focusedButton(), nullptr);
        EXPECT_TRUE(controls.focusedButton()->isFocused());
        if (before != controls.focusedButton()) {
            EXPECT_FALSE(before->isFocused());
        }
        seen.push_back(controls.focusedButton()->getName());
    }
    ASSERT_EQ(controls.focusedButton()->getName(), "btn_classic");
    send(key(SDL_KEYDOWN, SDLK_RETURN));
    EXPECT_EQ(sceneId(), SCENE_MAIN);  // a press acts when it lifts, as a tap does
    send(key(SDL_KEYUP, SDLK_RETURN));
    h().settle();
    EXPECT_EQ(sceneId(), SCENE_MAP_LEVEL);
    EXPECT_EQ(gm()->session().getModeGame(), MODE_CLASSIC);
    // The new screen shows a focus of its own at once.
    h().step(1);
    ASSERT_NE(controls.focusedButton(), nullptr);
    EXPECT_TRUE(controls.focusedButton()->isFocused());

    // Escape and the gamepad's B stay the back key.
    send(pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_B));
    send(pad(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_B));
    h().settle();
    EXPECT_EQ(sceneId(), SCENE_MAIN);
    send(key(SDL_KEYDOWN, SDLK_ESCAPE));
    send(key(SDL_KEYUP, SDLK_ESCAPE), 2);
    EXPECT_TRUE(gm()->session().getIsPopup());  // the quit question
}

TEST_F(Controls, AltEnterAndF11ToggleFullScreenAndPressNothing) {
    boot();
    if (IsSkipped()) return;
    const bool before = h().app().renderer()->isFullscreen();
    send(key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT));
    send(key(SDL_KEYUP, SDLK_RETURN, KMOD_LALT), 2);
    EXPECT_EQ(sceneId(), SCENE_MAIN);
    EXPECT_FALSE(gm()->session().getIsPopup());
    EXPECT_NE(h().app().renderer()->isFullscreen(), before);
    send(key(SDL_KEYUP, SDLK_F11), 2);
    EXPECT_EQ(h().app().renderer()->isFullscreen(), before);
}

// A gamepad plugged in while the game runs is opened and drives the paddle; unplugged,
// whatever it held is let go. (The window of the dummy driver never has the keyboard
// focus, and SDL drops a pad's input without it unless told otherwise.)
TEST_F(Controls, GamepadPluggedInAndOutWhilePlaying) {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    PlayScene* p = play();
    if (IsSkipped()) return;
    ASSERT_NE(p, nullptr);
    const int index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) GTEST_SKIP() << "no virtual joysticks: " << SDL_GetError();
    h().step(2);
    ASSERT_TRUE(h().logContains("gamepad connected"));
    SDL_Joystick* joy = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(joy, nullptr);
    const float start = paddleX(p);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, -32000);
    h().step(20);
    EXPECT_LT(paddleX(p), start - 20);
    SDL_JoystickDetachVirtual(index);
    h().step(2);
    const float x = paddleX(p);
    h().step(10);
    EXPECT_FLOAT_EQ(paddleX(p), x);
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
}

}  // namespace
