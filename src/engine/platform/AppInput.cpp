// The App's input as the platform gives it (the window's events or a script): touches of
// one finger, the pointer, keys, the desktop keys split between the screens (the back
// key), the window (F11) and the controls, and the observers that record every input.
#include "engine/input/EventDispatcher.h"
#include "engine/input/TextField.h"
#include "engine/platform/internal/AppImpl.h"

namespace engine {

namespace {
using Control = DesktopControls::Control;

// The keys the controls take (everything but the back key and the window's own keys).
bool controlOfKey(KeyCode k, Control& c, DesktopControls::Source& s) {
    s = DesktopControls::SOURCE_KEY;
    switch (k) {
        case KeyCode::Left:
            c = Control::Left;
            return true;
        case KeyCode::Right:
            c = Control::Right;
            return true;
        case KeyCode::Up:
            c = Control::Up;
            return true;
        case KeyCode::Down:
            c = Control::Down;
            return true;
        case KeyCode::A:
            c = Control::Left;
            s = DesktopControls::SOURCE_LETTER;
            return true;
        case KeyCode::D:
            c = Control::Right;
            s = DesktopControls::SOURCE_LETTER;
            return true;
        case KeyCode::Space:
        case KeyCode::Enter:
            c = Control::Finger;
            return true;
        case KeyCode::P:
            c = Control::Pause;
            return true;
        default:
            return false;
    }
}

bool inputBlocked(const App& app) { return app.isInTransition() || !app.getRunningScene(); }

void tellObservers(const std::vector<std::pair<int, App::InputObserver>>& observers,
                   App::InputKind kind, const Vec2& framePixel, KeyCode key,
                   const std::string& text = {}) {
    for (const auto& [id, observer] : observers) observer(kind, framePixel, key, text);
}

// The field with the focus, while input may reach the running scene.
TextField* typingField(const App& app) {
    TextField* f = TextField::focused();
    return f && !inputBlocked(app) ? f : nullptr;
}
}  // namespace

int App::addInputObserver(InputObserver observer) {
    const int id = impl_->nextHookId++;
    impl_->inputObservers.emplace_back(id, std::move(observer));
    return id;
}

void App::removeInputObserver(int id) {
    std::erase_if(impl_->inputObservers, [id](const auto& o) { return o.first == id; });
}

void App::injectTouchDown(const Vec2& framePixel) {
    tellObservers(impl_->inputObservers, InputKind::Down, framePixel, KeyCode::Unknown);
    if (impl_->fingerDown || inputBlocked(*this)) return;  // one finger at a time
    if (impl_->controls.fingerDown() && !impl_->controls.yieldToMouse()) return;
    impl_->fingerDown = true;
    const Vec2 at = frameToDesign(framePixel);
    // A touch elsewhere confirms the field being typed in.
    if (TextField* f = TextField::focused(); f && !f->hitTest(at)) f->submit();
    EventDispatcher::instance().touchBegan(impl_->running.get(), at);
}

void App::injectTouchMove(const Vec2& framePixel) {
    tellObservers(impl_->inputObservers, InputKind::Move, framePixel, KeyCode::Unknown);
    if (!impl_->fingerDown || inputBlocked(*this)) return;
    EventDispatcher::instance().touchMoved(frameToDesign(framePixel));
}

void App::injectPointerMove(const Vec2& framePixel) {
    tellObservers(impl_->inputObservers, InputKind::Hover, framePixel, KeyCode::Unknown);
    if (impl_->fingerDown || inputBlocked(*this)) return;
    impl_->controls.pointerMoved(frameToDesign(framePixel));
}

void App::injectTouchUp(const Vec2& framePixel) {
    tellObservers(impl_->inputObservers, InputKind::Up, framePixel, KeyCode::Unknown);
    if (!impl_->fingerDown) return;
    impl_->fingerDown = false;
    if (inputBlocked(*this)) return;
    EventDispatcher::instance().touchEnded(frameToDesign(framePixel));
}

void App::injectKeyPressed(KeyCode key) {
    tellObservers(impl_->inputObservers, InputKind::KeyPressed, {}, key);
    if (key == KeyCode::Back || inputBlocked(*this)) return;  // the back key counts on release
    EventDispatcher::instance().keyPressed(impl_->running.get(), key);
}

void App::injectKeyReleased(KeyCode key) {
    tellObservers(impl_->inputObservers, InputKind::KeyReleased, {}, key);
    if (inputBlocked(*this)) return;
    EventDispatcher::instance().keyReleased(impl_->running.get(), key);
}

void App::injectText(const std::string& utf8) {
    tellObservers(impl_->inputObservers, InputKind::Text, {}, KeyCode::Unknown, utf8);
    if (TextField* f = typingField(*this)) f->insertText(utf8);
}

void App::injectComposition(const std::string& utf8) {
    if (TextField* f = typingField(*this)) f->setComposition(utf8);
}

void App::pressKey(KeyCode key) {
    if (TextField::focused()) {
        // The keys belong to the field; it hears them on release.
        tellObservers(impl_->inputObservers, InputKind::KeyPressed, {}, key);
        return;
    }
    Control c;
    DesktopControls::Source src;
    if (controlOfKey(key, c, src))
        impl_->controls.press(c, src);
    else if (key == KeyCode::Back)
        injectKeyPressed(key);
}

void App::releaseKey(KeyCode key) {
    if (TextField* f = TextField::focused()) {
        tellObservers(impl_->inputObservers, InputKind::KeyReleased, {}, key);
        if (inputBlocked(*this)) return;
        if (key == KeyCode::Enter)
            f->submit();
        else if (key == KeyCode::Back)
            f->cancel();
        else if (key == KeyCode::Delete)
            f->backspace();
        return;
    }
    Control c;
    DesktopControls::Source src;
    if (key == KeyCode::F11)
        toggleFullscreen();
    else if (controlOfKey(key, c, src))
        impl_->controls.release(c, src);
    // Only the back key reaches the screens as a key: they take any key for it. The
    // editing keys do too while a screen asks for them.
    else if (key == KeyCode::Back || (editingKeys_ && key >= KeyCode::Z))
        injectKeyReleased(key);
}

bool App::isTouchDown() const { return impl_->fingerDown; }

DesktopControls& App::controls() { return impl_->controls; }

}  // namespace engine
