#include "engine/platform/DesktopControls.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

#include "engine/core/Node.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/App.h"
#include "engine/render/Widgets.h"

namespace engine {

namespace {

// How far off its straight line a focus move may look: a button beside the line costs
// this many times its distance across.
constexpr float FOCUS_ACROSS_WEIGHT = 2.0f;
// A focused button closer than this share of the visible height to an edge is scrolled in.
constexpr float SCROLL_MARGIN = 0.15f;
// Buttons whose centres lie this close in height count as one row (design points).
constexpr float FOCUS_ROW_HEIGHT = 24.0f;
// The share of the visible height at the top where screens keep back and coin buttons.
constexpr float TOP_BAR = 0.15f;

Vec2 centreOf(const Node* n) {
    const Rect r = n->getWorldBoundingBox();
    return {r.origin.x + r.size.width * 0.5f, r.origin.y + r.size.height * 0.5f};
}

// A button the keys may reach: running, enabled, and shown all the way up to the target.
bool reachable(const Button* b, const Node* target) {
    if (!b || !target || !b->isRunning() || !b->isEnabled()) return false;
    for (const Node* n = b; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
        if (n == target) return true;
    }
    return false;
}

void collectButtons(Node* node, const Node* target, std::vector<Button*>& out) {
    for (Node* child : node->getChildren()) {
        if (!child->isVisible()) continue;
        if (auto* b = dynamic_cast<Button*>(child); b && reachable(b, target)) out.push_back(b);
        collectButtons(child, target, out);
    }
}

Button* findButton(Node* node, const std::string& name, const Node* target) {
    for (Node* child : node->getChildren()) {
        if (!child->isVisible()) continue;
        if (auto* b = dynamic_cast<Button*>(child);
            b && b->getName() == name && reachable(b, target))
            return b;
        if (Button* found = findButton(child, name, target)) return found;
    }
    return nullptr;
}

Rect visibleRect() {
    const App& app = App::instance();
    const Vec2 o = app.getVisibleOrigin();
    const Size s = app.getVisibleSize();
    return {o.x, o.y, s.width, s.height};
}

Vec2 visibleCentre() {
    const Rect v = visibleRect();
    return {v.origin.x + v.size.width * 0.5f, v.origin.y + v.size.height * 0.5f};
}

Vec2 directionOf(DesktopControls::Control c) {
    switch (c) {
        case DesktopControls::Control::Left:
            return {-1, 0};
        case DesktopControls::Control::Right:
            return {1, 0};
        case DesktopControls::Control::Up:
            return {0, 1};
        case DesktopControls::Control::Down:
            return {0, -1};
        default:
            return {0, 0};
    }
}

}  // namespace

// -- what the keys drive -------------------------------------------------------------------

Node* DesktopControls::target() const {
    const App& app = App::instance();
    if (app.isInTransition() || !app.getRunningScene()) return nullptr;
    return EventDispatcher::instance().topmostKeyNode(app.getRunningScene());
}

bool DesktopControls::isPlayField(Node* t) const {
    return t && EventDispatcher::instance().listenerFollowingKeys(t);
}

bool DesktopControls::onPlayField() const { return isPlayField(target()); }

// -- input ---------------------------------------------------------------------------------

void DesktopControls::press(Control c, Source s) {
    uint8_t& h = holds(c);
    const bool was = h != 0;
    h |= s;
    if (was) return;
    showFocus_ = true;  // a player on the keys sees the focus on every menu from now on
    Node* t = target();
    if (!t) return;
    if (isPlayField(t)) {
        if (c == Control::Finger) {
            // A drag without a finger gives way to the finger going down.
            if (finger_ == FingerMode::Drag) dropFinger();
            if (finger_ == FingerMode::None && !App::instance().isTouchDown())
                beginFinger(t, FingerMode::Pressed);
        } else if (c == Control::Pause) {
            tapPauseButton();
        } else if ((c == Control::Left || c == Control::Right) && heldDirection() != 0) {
            // A press moves at once, so that even the shortest tap nudges; step() goes on.
            nudge(t, heldDirection());
        } else if (c == Control::Left || c == Control::Right) {
            speed_ = 0.0f;  // both ways held: still
            direction_ = 0;
        }
        // Up and Down mean nothing on the field.
        return;
    }
    switch (c) {
        case Control::Left:
        case Control::Right:
        case Control::Up:
        case Control::Down:
            moveFocus(c);
            break;
        case Control::Finger:
            if (focus_ && focusTarget_ == t && reachable(focus_.get(), t))
                pressButton(focus_.get());
            else
                moveFocus(c);  // no focus yet: show where it is first
            break;
        case Control::Pause:
            break;
    }
}

void DesktopControls::release(Control c, Source s) {
    uint8_t& h = holds(c);
    if (!(h & s)) return;
    h = static_cast<uint8_t>(h & ~s);
    if (h) return;
    if (c == Control::Finger) {
        if (finger_ == FingerMode::Pressed) liftFinger();
        if (pressed_) releaseButton();
    }
}

void DesktopControls::focusLost() {
    const bool play = onPlayField();
    std::fill(std::begin(held_), std::end(held_), uint8_t{0});
    speed_ = 0.0f;
    direction_ = 0;
    dropFinger();
    if (pressed_) {
        RefPtr<Button> b = pressed_;
        pressed_ = nullptr;
        b->dispatchTouch(Button::TouchEventType::Canceled, false);
    }
    if (play) tapPauseButton();
}

bool DesktopControls::yieldToMouse() {
    if (finger_ == FingerMode::Pressed) return false;
    dropFinger();
    return true;
}

void DesktopControls::mouseUsed() {
    showFocus_ = false;
    setFocus(nullptr);
}

// -- the pointer ---------------------------------------------------------------------------

void DesktopControls::pointerMoved(const Vec2& location) {
    Node* t = target();
    if (!t || finger_ != FingerMode::None) return;
    if (const TouchListener* field = EventDispatcher::instance().listenerFollowingKeys(t)) {
        setHover(nullptr);
        if (field->onPointerMoved) {
            // A copy: the listener may go while it runs.
            const auto follow = field->onPointerMoved;
            follow(location);
        }
        return;
    }
    // The last hit in drawing order is the one on top.
    std::vector<Button*> buttons;
    collectButtons(t, t, buttons);
    Button* under = nullptr;
    for (Button* b : buttons)
        if (b->hitTest(location)) under = b;
    setHover(under);
}

void DesktopControls::pointerLeft() { setHover(nullptr); }

void DesktopControls::setHover(Button* b) {
    if (hover_.get() == b) return;
    if (hover_) hover_->setHovered(false);
    hover_ = b;
    hoverTarget_ = b ? target() : nullptr;
    if (b) b->setHovered(true);
}

// -- the virtual finger --------------------------------------------------------------------

void DesktopControls::beginFinger(Node* t, FingerMode mode) {
    EventDispatcher& events = EventDispatcher::instance();
    if (events.isTouchClaimed()) return;
    // Only the finger's movement counts on the field: it goes down at the centre.
    fingerAt_ = visibleCentre();
    if (!events.touchBeganOn(t, fingerAt_, true)) return;
    finger_ = mode;
    fingerTarget_ = t;
}

void DesktopControls::dropFinger() {
    if (finger_ == FingerMode::None) return;
    finger_ = FingerMode::None;
    fingerTarget_ = nullptr;
    // Gone without an end: nothing launches.
    EventDispatcher::instance().dropTouch();
}

void DesktopControls::liftFinger() {
    // A finger whose field is no longer the target (a popup came up) goes away silently.
    if (target() != fingerTarget_.get()) {
        dropFinger();
        return;
    }
    finger_ = FingerMode::None;
    fingerTarget_ = nullptr;
    EventDispatcher::instance().touchEnded(fingerAt_);
}

void DesktopControls::step(float dt) {
    if (finger_ == FingerMode::None && !held(Control::Left) && !held(Control::Right)) return;
    Node* t = target();
    if (finger_ != FingerMode::None && t != fingerTarget_.get()) dropFinger();
    const int dir = heldDirection();
    if (!isPlayField(t) || dir == 0) {
        speed_ = 0.0f;
        direction_ = 0;
        if (finger_ == FingerMode::Drag) dropFinger();
        return;
    }
    if (dir != direction_ || speed_ <= 0.0f) {
        nudge(t, dir);
        return;
    }
    speed_ = std::min(MAX_SPEED, speed_ + (MAX_SPEED - START_SPEED) / RAMP_SECONDS * dt);
    drag(t, dir, speed_ * dt);
}

int DesktopControls::heldDirection() const {
    return (held(Control::Right) ? 1 : 0) - (held(Control::Left) ? 1 : 0);
}

void DesktopControls::nudge(Node* t, int dir) {
    direction_ = dir;
    speed_ = START_SPEED;
    drag(t, dir, NUDGE);
}

void DesktopControls::drag(Node* t, int dir, float widths) {
    if (finger_ == FingerMode::None) {
        if (App::instance().isTouchDown()) return;  // the mouse has the finger
        beginFinger(t, FingerMode::Drag);
        if (finger_ == FingerMode::None) return;
    }
    fingerAt_.x += static_cast<float>(dir) * widths * App::instance().getVisibleSize().width;
    EventDispatcher::instance().touchMoved(fingerAt_);
}

void DesktopControls::frame() {
    if (finger_ == FingerMode::None && !pressed_ && !focus_ && !showFocus_ && !hover_)
        return;  // idle
    Node* t = target();
    // A lit button whose screen went (or that went itself) lights no more.
    if (hover_ && (t != hoverTarget_.get() || !reachable(hover_.get(), t))) setHover(nullptr);
    if (finger_ != FingerMode::None && (t != fingerTarget_.get() || !isPlayField(t))) dropFinger();
    if (pressed_ && !reachable(pressed_.get(), t)) {
        RefPtr<Button> b = pressed_;
        pressed_ = nullptr;
        b->dispatchTouch(Button::TouchEventType::Canceled, false);
    }
    if (focus_ && (t != focusTarget_.get() || !reachable(focus_.get(), t))) {
        // A button that went away on the same screen (an item just chosen) hands the focus
        // to its nearest neighbour; a new screen starts afresh.
        const bool sameScreen = t && t == focusTarget_.get();
        const Vec2 was = centreOf(focus_.get());
        setFocus(nullptr);
        if (sameScreen) focusNearest(t, was);
    }
    // Once the keys are in use, every menu that comes up shows where the focus is.
    if (!focus_ && showFocus_ && t && !isPlayField(t)) moveFocus(Control::Finger);
}

// -- focus on menus ------------------------------------------------------------------------

void DesktopControls::setFocus(Button* b) {
    if (focus_) focus_->setFocused(false);
    focus_ = b;
    focusTarget_ = b ? target() : nullptr;
    if (b) b->setFocused(showFocus_);
}

void DesktopControls::moveFocus(Control c) {
    Node* t = target();
    if (!t) return;
    std::vector<Button*> buttons;
    collectButtons(t, t, buttons);
    if (buttons.empty()) {
        setFocus(nullptr);
        return;
    }
    Button* current =
        focus_ && focusTarget_ == t && reachable(focus_.get(), t) ? focus_.get() : nullptr;
    const Vec2 d = directionOf(c);
    Button* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    if (!current || (d.x == 0 && d.y == 0)) {
        // The first focus: the first button in reading order (top row first, then from the
        // left), one on screen first, and not one of the top bar (back, coins) unless there
        // is nothing else: on a menu that is its main choice.
        const Rect v = visibleRect();
        const float topBar = v.origin.y + v.size.height * (1.0f - TOP_BAR);
        std::tuple<bool, bool, float, float> bestKey{true, true, 0.0f, 0.0f};
        for (Button* b : buttons) {
            const Vec2 p = centreOf(b);
            // Off screen last, then the top bar, then rows from the top, then from the left.
            const std::tuple<bool, bool, float, float> key{
                !v.containsPoint(p), p.y > topBar, -std::round(p.y / FOCUS_ROW_HEIGHT), p.x};
            if (!best || key < bestKey) bestKey = key, best = b;
        }
        if (current && best != current) best = current;  // a press with focus keeps it
    } else {
        const Vec2 from = centreOf(current);
        for (Button* b : buttons) {
            if (b == current) continue;
            const Vec2 v = centreOf(b) - from;
            const float along = v.x * d.x + v.y * d.y;
            if (along < 1.0f) continue;
            const float across = std::fabs(v.x * d.y - v.y * d.x);
            const float score = along + FOCUS_ACROSS_WEIGHT * across;
            if (score < bestScore) bestScore = score, best = b;
        }
        if (!best) return;  // nothing that way
    }
    setFocus(best);
    scrollIntoView(t, best);
}

void DesktopControls::focusNearest(Node* t, const Vec2& from) {
    std::vector<Button*> buttons;
    collectButtons(t, t, buttons);
    Button* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (Button* b : buttons) {
        const Vec2 p = centreOf(b);
        const float d = std::hypot(p.x - from.x, p.y - from.y);
        if (d < bestDistance) bestDistance = d, best = b;
    }
    if (best) setFocus(best);
}

void DesktopControls::scrollIntoView(Node* t, Button* b) {
    // Screens that scroll do it by a drag: the same drag a finger would make.
    EventDispatcher& events = EventDispatcher::instance();
    if (!b || isPlayField(t) || !events.hasTouchListeners(t) || events.isTouchClaimed()) return;
    const Rect v = visibleRect();
    const float margin = v.size.height * SCROLL_MARGIN;
    const float y = centreOf(b).y;
    float dy = 0.0f;
    if (y > v.origin.y + v.size.height - margin)
        dy = v.origin.y + v.size.height - margin - y;
    else if (y < v.origin.y + margin)
        dy = v.origin.y + margin - y;
    if (dy == 0.0f) return;
    const Vec2 from = visibleCentre();
    if (!events.touchBeganOn(t, from, false)) return;
    events.touchMoved({from.x, from.y + dy});
    events.touchEnded({from.x, from.y + dy});
}

void DesktopControls::pressButton(Button* b) {
    pressed_ = b;
    b->dispatchTouch(Button::TouchEventType::Began, true);
}

void DesktopControls::releaseButton() {
    RefPtr<Button> b = pressed_;
    pressed_ = nullptr;
    const bool still = reachable(b.get(), target());
    b->dispatchTouch(still ? Button::TouchEventType::Ended : Button::TouchEventType::Canceled,
                     still);
}

void DesktopControls::tapPauseButton() {
    Node* t = target();
    const TouchListener* field = t ? EventDispatcher::instance().listenerFollowingKeys(t) : nullptr;
    if (!field || field->pauseButton.empty()) return;
    RefPtr<Button> b = findButton(t, field->pauseButton, t);
    if (!b) return;
    // The keyboard's finger does not stay down under the pause popup.
    dropFinger();
    b->dispatchTouch(Button::TouchEventType::Began, true);
    b->dispatchTouch(Button::TouchEventType::Ended, true);
}

void DesktopControls::reset() {
    std::fill(std::begin(held_), std::end(held_), uint8_t{0});
    finger_ = FingerMode::None;
    fingerTarget_ = nullptr;
    speed_ = 0.0f;
    direction_ = 0;
    if (focus_) focus_->setFocused(false);
    focus_ = nullptr;
    focusTarget_ = nullptr;
    pressed_ = nullptr;
    if (hover_) hover_->setHovered(false);
    hover_ = nullptr;
    hoverTarget_ = nullptr;
    showFocus_ = false;
}

}  // namespace engine
