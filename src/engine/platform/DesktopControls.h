// DesktopControls: the keyboard and a gamepad, turned into the finger and the buttons the
// game already answers to. Nothing here reaches the game by a path of its own: the paddle
// moves through touch moves, a launch is a touch lifting, the pause key presses the pause
// button, the back key is the back key. See docs/controls.md.
//
// The target is the topmost node that gets the keys (as the back key goes). When that node
// has a touch listener marked followsKeys (the play field), the controls are a virtual
// finger on that listener:
//   - the finger control (Space, Enter, gamepad A) pressed is a touch going down, released
//     a touch lifting;
//   - a direction held (arrows, A/D, d-pad, stick) drags that finger sideways, at a useful
//     pace from the first frame and speeding up a little (a tap nudges, a hold crosses the
//     field in under a second);
//   - a direction held with no finger down drags a finger that is never lifted: it goes
//     away without an end when the direction is let go, so moving alone never launches.
// Otherwise (menus and popups) the directions move a drawn focus among the visible
// enabled buttons under the target, and the finger control presses the focused one (down
// on press, up on release, as a tap does). On a play field the pause control presses the
// button its listener names (TouchListener::pauseButton); losing the window's focus does
// the same.
//
// One instance, owned by App; App feeds it from SDL events and steps it with the frame.
// Engine internal: game code never calls it.
#pragma once

#include <cstdint>

#include "engine/core/Ref.h"
#include "engine/core/Types.h"
#include "engine/render/Widgets.h"

namespace engine {

class DesktopControls {
public:
    enum class Control { Left, Right, Up, Down, Finger, Pause };
    // Who holds a control; a control is held while any source holds it.
    enum Source : uint8_t {
        SOURCE_KEY = 1,     // arrows, Space, Enter, P
        SOURCE_LETTER = 2,  // A and D
        SOURCE_PAD = 4,     // gamepad buttons and d-pad
        SOURCE_STICK = 8,   // gamepad left stick
    };

    // Speeds of the keyboard's drag, in visible widths (per second, per second squared).
    static constexpr float NUDGE = 0.012f;  // the first step of a press
    // The drag goes on at about the nudge's pace from the second frame: no slow start.
    static constexpr float START_SPEED = 0.7f;
    static constexpr float MAX_SPEED = 0.85f;
    static constexpr float RAMP_SECONDS = 0.35f;  // from START_SPEED to MAX_SPEED

    void press(Control c, Source s);
    void release(Control c, Source s);
    // The window lost the keyboard: everything is let go (a held finger goes away without
    // lifting), then a play field is paused through its pause button.
    void focusLost();
    // A real finger (the mouse) goes down: a keyboard drag gives way to it. False when the
    // keyboard's own pressed finger is down (one finger at a time).
    bool yieldToMouse();
    // One fixed step of `dt` seconds: drags the finger while a direction is held.
    void step(float dt);
    // Once per frame: drops focus and fingers whose target went away.
    void frame();
    // The mouse was clicked: focus rings stay hidden until the keys are used again.
    void mouseUsed();
    // The pointer moved with no button held, to `location` (design points): a play field's
    // listener follows it (TouchListener::onPointerMoved); on menus and popups the button
    // under it lights up. Ignored while the keys hold a finger down.
    void pointerMoved(const Vec2& location);
    // The pointer left the window: no button stays lit.
    void pointerLeft();
    Button* hoveredButton() const { return hover_.get(); }

    bool fingerDown() const { return finger_ != FingerMode::None; }
    // True while the keys drive a play field (the cursor is hidden then).
    bool onPlayField() const;
    Button* focusedButton() const { return focus_.get(); }
    void reset();

private:
    enum class FingerMode { None, Drag, Pressed };
    Node* target() const;
    bool isPlayField(Node* target) const;
    void beginFinger(Node* target, FingerMode mode);
    void dropFinger();
    void liftFinger();
    int heldDirection() const;  // -1 left, +1 right, 0 neither or both
    void nudge(Node* target, int dir);
    void drag(Node* target, int dir, float widths);
    void moveFocus(Control direction);
    void focusNearest(Node* target, const Vec2& from);
    void setFocus(Button* b);
    void setHover(Button* b);
    void pressButton(Button* b);
    void releaseButton();
    void tapPauseButton();
    void scrollIntoView(Node* target, Button* b);
    uint8_t& holds(Control c) { return held_[static_cast<int>(c)]; }
    bool held(Control c) const { return held_[static_cast<int>(c)] != 0; }

    uint8_t held_[6] = {};
    FingerMode finger_ = FingerMode::None;
    RefPtr<Node> fingerTarget_;
    Vec2 fingerAt_;
    float speed_ = 0.0f;  // visible widths per second; 0: not moving
    int direction_ = 0;   // -1, 0, +1
    RefPtr<Button> focus_;
    RefPtr<Node> focusTarget_;
    RefPtr<Button> pressed_;  // the button the finger control holds down on a menu
    RefPtr<Button> hover_;    // the button under the pointer
    RefPtr<Node> hoverTarget_;
    bool showFocus_ = false;
};

}  // namespace engine
