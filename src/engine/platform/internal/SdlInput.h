// SdlInput: turns SDL's window, mouse, keyboard and gamepad events into the App's own
// input (touches, desktop keys, the controls) and its window changes (background,
// foreground, quit). The App owns one and drains SDL's queue through it once per windowed
// frame; headless runs never use it. Gamepads are opened as SDL reports them and closed
// by close() (the App's reset).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/internal/SdlHandles.h"
#include "engine/input/KeyBindings.h"

namespace engine {

class App;
class TextField;

class SdlInput {
public:
    // Starts SDL's gamepad subsystem (video must be running): pads plugged in now or later
    // then arrive as device-added events.
    void openPads();
    // Takes every event SDL holds and hands it to `app`. The first call reads the player's
    // keys (engine/KeyBindings.h); close() forgets them.
    void poll(App& app);
    // One event, as poll() gives it.
    void translate(App& app, const SDL_Event& e);
    // Turns the platform's text input on while `field` has the focus, off for nullptr
    // (SDL's, with the input methods; in the browser, the page's own input instead).
    static void textInput(TextField* field);
    // Closes the pads and the gamepad subsystem and forgets any half-seen key chord.
    void close();

private:
    // The open gamepads, each closed when it leaves the list.
    std::vector<GameControllerPtr> pads_;
    bool padsInited_ = false;
    bool altEnter_ = false;  // Alt+Enter went down: its release is no Enter either
    KeyBindings keys_;
    bool keysLoaded_ = false;
    std::unordered_map<int32_t, uint8_t> held_;  // bound keys down now (SDL key codes)
    std::unordered_map<int, int> heldKeys_;      // how many of them hold each game key
    // Keys that went down while a field had the focus: their release is the field's too.
    std::unordered_set<int32_t> fieldKeys_;
    // A key event for the focused field; false when it is not the field's.
    bool typedKey(App& app, const SDL_Event& e);
};

}  // namespace engine
