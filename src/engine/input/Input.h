// Touch and key input as the game sees it.
//
// One finger at a time: the first finger (the left mouse button on the desktop) is
// followed, others are ignored until it lifts. Locations are in world design points.
// A touch goes to the touch listeners in scene-graph priority order (nodes drawn on top
// first); the first listener whose began callback returns true claims the touch and gets
// its moved and ended callbacks. A listener with swallowTouches stops the search when it
// claims; without it, lower listeners are asked too. Buttons (engine/Widgets.h) take
// part in the same order. While a scene transition runs, no input reaches any scene.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Types.h"

namespace engine {

class Touch {
public:
    Touch() = default;
    Touch(Vec2 start, Vec2 previous, Vec2 location)
        : start_(start), previous_(previous), location_(location) {}
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    // Movement since the previous event of this touch.
    Vec2 getDelta() const { return location_ - previous_; }

private:
    Vec2 start_, previous_, location_;
};

struct TouchListener {
    std::function<bool(Touch*)> onTouchBegan;  // return true to claim
    std::function<void(Touch*)> onTouchMoved;
    std::function<void(Touch*)> onTouchEnded;
    std::function<void(Touch*)> onTouchCancelled;
    bool swallowTouches = true;
    // The keyboard and a gamepad drive this listener as a finger (engine/DesktopControls.h)
    // while its node is the one that gets the keys: a play field, not a menu. Their pause
    // key (and the window losing focus) then presses the button of this name under it.
    bool followsKeys = false;
    std::string pauseButton;
    // The desktop's pointer moved over the window with no button held, to `location`
    // (design points): told only to a listener marked followsKeys while its node gets the
    // keys (the play field follows the pointer with it).
    std::function<void(const Vec2& location)> onPointerMoved;
};

enum class KeyCode {
    Unknown,
    Back,  // Escape on the desktop; the phone's back key
    Enter,
    Space,
    Left,
    Right,
    Up,
    Down,
    A,
    D,
    P,
    F11,
    // Editing keys: a screen hears them only while it asks for them (App::setEditingKeys);
    // Ctrl held with one of them makes no difference.
    Z,
    Y,
    C,
    V,
    M,
    E,
    B,
    S,
    T,
    Delete,
};

}  // namespace engine
