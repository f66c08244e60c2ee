// KeyBindings: which keys of the keyboard are which of the game's keys. The defaults are
// the arrows, A and D, Space, Enter (and the keypad's), P, Escape and F11; the player's
// file "keys.conf" in $XDG_CONFIG_HOME/tessellon (default ~/.config/tessellon) changes
// them, one control a line (docs/controls.md):
//
//     # comment
//     left = Left A J
//     launch = Space
//
// A control named in the file gets exactly the keys given there (its defaults go); a key
// given there leaves whatever control had it by default. Key names are SDL's ("Left",
// "Space", "Return", "Keypad Enter", "J", "F5"), in any case. A line that cannot be read
// is ignored, and the file's bad lines are said in one log line (the first few with their
// line numbers, then a count); a missing file is no error. Only a regular file of at most
// 64 KB is read (a FIFO, a device or a huge file is refused with one line).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/input/Input.h"

namespace engine {

class KeyBindings {
public:
    // The game's controls a line of the file may name, and the key each stands for.
    struct ControlName {
        const char* name;
        KeyCode key;
    };
    static const ControlName CONTROLS[];
    static const int CONTROL_COUNT;

    KeyBindings();  // the defaults
    // Reads a bindings file over the defaults; false when there is none (or it cannot be
    // opened: that is logged).
    bool load(const std::string& path);
    // The same from the text of a file; `source` names it in the log line.
    void loadText(const std::string& text, const std::string& source);
    // The game's key for an SDL key code (SDL_Keycode); Unknown for keys the game leaves alone.
    KeyCode keyFor(int32_t sdlKey) const;
    // $XDG_CONFIG_HOME/tessellon/keys.conf (an absolute XDG_CONFIG_HOME only), else
    // ~/.config/tessellon/keys.conf.
    static std::string defaultPath();

private:
    std::unordered_map<int32_t, KeyCode> keys_;
};

}  // namespace engine
