// SdlInput: turns SDL's window, mouse, keyboard and gamepad events into the App's own
// input (touches, desktop keys, the controls) and its window changes (background,
// foreground, quit). The App owns one and drains SDL's queue through it once per windowed
// frame; headless runs never use it. Gamepads are opened as SDL reports them and closed
// by close() (the App's reset).
#pragma once

#include <vector>

union SDL_Event;
struct _SDL_GameController;

namespace engine {

class App;

class SdlInput {
public:
    // Starts SDL's gamepad subsystem (video must be running): pads plugged in now or later
    // then arrive as device-added events.
    void openPads();
    // Takes every event SDL holds and hands it to `app`.
    void poll(App& app);
    // One event, as poll() gives it.
    void translate(App& app, const SDL_Event& e);
    // Closes the pads and the gamepad subsystem and forgets any half-seen key chord.
    void close();

private:
    std::vector<_SDL_GameController*> pads_;
    bool padsInited_ = false;
    bool altEnter_ = false;  // Alt+Enter went down: its release is no Enter either
};

}  // namespace engine
