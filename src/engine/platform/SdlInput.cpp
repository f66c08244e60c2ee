/*
 * Turns SDL's events into calls on App and DesktopControls. Each poll drains the event queue
 * through translate, which sorts events by type: the mouse becomes touches and pointer moves, pad
 * buttons and the stick become held controls, and keys go through the player's bindings. A key
 * pressed while a text field has the focus goes to typedKey first and skips the bindings. The sets
 * and counts of held keys link each press to its release, so a release follows the path its press
 * took even if the focus moved in between.
 */
#include "engine/platform/internal/SdlInput.h"

#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/input/TextField.h"
#include "engine/platform/App.h"
#include "engine/platform/DesktopControls.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/browser/WebPlatform.h"
#endif

namespace engine {

namespace {
// The editing keys (engine/Input.h), not bound through the key file.
KeyCode editingKeyFor(SDL_Keycode sym) {
    // Asked on key release only, after the bindings gave Unknown, so a key the player bound keeps
    // its bound meaning.
    switch (sym) {
        case SDLK_z:
            return KeyCode::Z;
        case SDLK_y:
            return KeyCode::Y;
        case SDLK_c:
            return KeyCode::C;
        case SDLK_v:
            return KeyCode::V;
        case SDLK_m:
            return KeyCode::M;
        case SDLK_e:
            return KeyCode::E;
        case SDLK_b:
            return KeyCode::B;
        case SDLK_s:
            return KeyCode::S;
        case SDLK_t:
            return KeyCode::T;
        case SDLK_DELETE:
        case SDLK_BACKSPACE:
            return KeyCode::Delete;
        default:
            return KeyCode::Unknown;
    }
}
}  // namespace

namespace {
using Control = DesktopControls::Control;

// Leaves c unset when it returns false, so callers must test the result first. Button B is not
// listed because translate turns it into the back key before asking here.
bool controlOfPadButton(Uint8 b, Control& c) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            c = Control::Finger;
            return true;
        case SDL_CONTROLLER_BUTTON_START:
            c = Control::Pause;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            c = Control::Left;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            c = Control::Right;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            c = Control::Up;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            c = Control::Down;
            return true;
        default:
            return false;
    }
}

// A stick counts as a direction held past PRESS and let go below LET_GO (no chatter).
constexpr float STICK_PRESS = 0.5f;
// For example, a stick pushed to 0.55 presses, easing to 0.4 changes nothing, and 0.29 lets go.
constexpr float STICK_LET_GO = 0.3f;
}  // namespace

// Starts the subsystem at most once, so the single quit in close matches it. After a failure the
// flag stays false: a later call tries again and close has nothing to quit.
void SdlInput::openPads() {
    if (padsInited_) return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
        padsInited_ = true;
    else
        log("app: no gamepad support: %s", SDL_GetError());
}

void SdlInput::textInput(TextField* field) {
#ifdef __EMSCRIPTEN__
    // SDL's text input stays on in the page, as SDL starts it (its key handling depends on
    // it); while a field has the focus the page's own input takes the keys before SDL can.
    pageTextInput(field);
#else
    // A null field means that none is being typed in.
    if (field)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
#endif
}

// Returns true when the event belonged to the text field and must go no further. Presses come here
// only while a field has the focus, but every release does, because Enter or Escape may have ended
// the typing before the key comes up.
bool SdlInput::typedKey(App& app, const SDL_Event& e) {
    const SDL_Keycode sym = e.key.keysym.sym;
    // Only a key whose press the field took is swallowed. One held since before the field got the
    // focus is not in the set, so its release goes on to the bindings and its control is let go.
    if (e.type == SDL_KEYUP) return fieldKeys_.erase(sym) > 0;
    // Alt+Enter stays the window's.
    if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)) return false;
    fieldKeys_.insert(sym);
    // The field hears them as the script's keys are heard: on release.
    if (sym == SDLK_BACKSPACE) {
        app.releaseKey(KeyCode::Delete);  // held, it goes on taking characters off
    } else if (!e.key.repeat) {
        if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)
            app.releaseKey(KeyCode::Enter);
        else if (sym == SDLK_ESCAPE)
            app.releaseKey(KeyCode::Back);
    }
    return true;
}

void SdlInput::poll(App& app) {
    if (!keysLoaded_) {
        // The player's own keys, read once per run of the window.
        keys_.load(KeyBindings::defaultPath());
        keysLoaded_ = true;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) translate(app, e);
}

void SdlInput::translate(App& app, const SDL_Event& e) {
    DesktopControls& controls = app.controls();
    switch (e.type) {
        case SDL_QUIT:
            app.end();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                app.enterBackground();
            else if (e.window.event == SDL_WINDOWEVENT_RESTORED)
                app.enterForeground();
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                controls.focusLost();
            else if (e.window.event == SDL_WINDOWEVENT_LEAVE)
                controls.pointerLeft();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) {
                controls.mouseUsed();
                app.injectTouchDown(app.windowToFrame(e.button.x, e.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            // Moves with the left button held are drags, and moves with no button held only point.
            // With just another button held, neither is sent.
            if (e.motion.state & SDL_BUTTON_LMASK)
                app.injectTouchMove(app.windowToFrame(e.motion.x, e.motion.y));
            else if (e.motion.state == 0)
                app.injectPointerMove(app.windowToFrame(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT)
                app.injectTouchUp(app.windowToFrame(e.button.x, e.button.y));
            break;
        case SDL_TEXTINPUT:
            app.injectText(e.text.text);
            break;
        case SDL_TEXTEDITING:
            app.injectComposition(e.edit.text);
            break;
        case SDL_KEYDOWN: {
            // While a field is typed in, the keys are its own.
            if (TextField::focused() && typedKey(app, e)) break;
            // This comes after the field's turn because typedKey needs the repeats of Backspace.
            // Past this point a held key must count as one press.
            if (e.key.repeat) break;
            const SDL_Keycode sym = e.key.keysym.sym;
            // Alt+Enter is the window's own, whatever the keys are bound to.
            if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)) {
                // Remembered so that the release of Enter is swallowed too, even when Alt was let
                // go first and the modifier no longer shows.
                altEnter_ = true;
                app.toggleFullscreen();
                break;
            }
            // With two keys bound to one control, the first press raises the count to 1 and
            // reaches pressKey, and the second makes it 2 and stops here. The first release lowers
            // it to 1 and stops as well; the second reaches 0 and calls releaseKey.
            const KeyCode k = keys_.keyFor(sym);
            // Two keys bound to the same control: it is let go when the last one is.
            if (k != KeyCode::Unknown && held_[sym] == 0 && ++heldKeys_[int(k)] > 1) {
                // Marked although the press is not passed on, so that this key's release finds it
                // and lowers the count.
                held_[sym] = 1;
                break;
            }
            if (k != KeyCode::Unknown) held_[sym] = 1;
            app.pressKey(k);
            break;
        }
        case SDL_KEYUP: {
            if (typedKey(app, e)) break;
            const SDL_Keycode sym = e.key.keysym.sym;
            if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && altEnter_) {
                altEnter_ = false;
                break;
            }
            KeyCode k = keys_.keyFor(sym);
            if (k == KeyCode::Unknown) k = editingKeyFor(sym);
            // Only keys counted on press lower the count. An unbound editing key was never marked,
            // so it goes straight to releaseKey.
            if (auto it = held_.find(sym); it != held_.end()) {
                held_.erase(it);
                if (--heldKeys_[int(k)] > 0) break;
            }
            app.releaseKey(k);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                pads_.emplace_back(pad);
                log("app: gamepad connected: %s", SDL_GameControllerName(pad));
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            for (auto it = pads_.begin(); it != pads_.end(); ++it) {
                // On removal SDL gives the joystick's instance id, while on arrival it gave a
                // device index, so the open pads are searched by instance id.
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(it->get())) ==
                    e.cdevice.which) {
                    pads_.erase(it);
                    break;
                }
            }
            // Whatever the pad held is let go.
            for (Control c : {Control::Left, Control::Right, Control::Up, Control::Down,
                              Control::Finger, Control::Pause}) {
                // Only the pad's two sources are released, so a direction also held on the
                // keyboard stays held.
                controls.release(c, DesktopControls::SOURCE_PAD);
                controls.release(c, DesktopControls::SOURCE_STICK);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            Control c;
            // Tested before the plain B case: while a field is typed in, the press does nothing
            // and the release alone sends Back, as with the keys the field hears.
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B && TextField::focused()) {
                if (!down) app.releaseKey(KeyCode::Back);  // gives up the typing
            } else if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B) {
                if (down)
                    app.injectKeyPressed(KeyCode::Back);
                else
                    app.injectKeyReleased(KeyCode::Back);
            } else if (controlOfPadButton(e.cbutton.button, c)) {
                if (down)
                    controls.press(c, DesktopControls::SOURCE_PAD);
                else
                    controls.release(c, DesktopControls::SOURCE_PAD);
            }
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const float v = static_cast<float>(e.caxis.value) / 32767.0f;
            // Axes other than the left stick's leave the switch below, so both are set by the time
            // they are used. SDL's vertical axis grows downwards, hence Down as the positive side.
            Control neg, pos;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                neg = Control::Left, pos = Control::Right;
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                neg = Control::Up, pos = Control::Down;
            else
                break;
            const auto S = DesktopControls::SOURCE_STICK;
            // Both sides are judged on each event, so a flick needs no stop in the middle: from
            // 0.9 to -0.8 in one event, the positive side is released here and the negative one
            // pressed below.
            if (v > STICK_PRESS)
                controls.press(pos, S);
            else if (v < STICK_LET_GO)
                controls.release(pos, S);
            if (v < -STICK_PRESS)
                controls.press(neg, S);
            else if (v > -STICK_LET_GO)
                controls.release(neg, S);
            break;
        }
        default:
            break;
    }
}

// Returns to the state before the first poll, so the next one reads the key file again and no key
// counts as held. The pads are dropped before the subsystem they belong to is shut down.
void SdlInput::close() {
    altEnter_ = false;
    keys_ = KeyBindings();
    keysLoaded_ = false;
    held_.clear();
    heldKeys_.clear();
    fieldKeys_.clear();
    pads_.clear();
    if (padsInited_) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        padsInited_ = false;
    }
}

}  // namespace engine
