/*
 * Keeps the committed text and the running composition of a one-line field, shows them in two
 * labels and draws the frame, the underline and the caret itself. One pointer shared by all fields
 * names the focused one; setFocused moves it, then tells the hook and the fields concerned. The
 * platform's edits end in changed, which refreshes the labels before onChange hears of them, while
 * the plain setters only refresh. The scale that refresh works out is read back by draw, so the
 * caret stands where the shrunken text ends.
 */
#include "engine/input/TextField.h"

#include <algorithm>

#include "engine/core/Utf8.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

TextField* g_focused = nullptr;
// The hook is built on first use, so it can be set even while other files' statics are still being
// initialised.
TextField::FocusHook& focusHook() {
    static TextField::FocusHook hook;
    return hook;
}

// Room between the frame and the text, in design points.
constexpr float kPadding = 16.0f;
constexpr float kCaretWidth = 3.0f;
// The caret shows for half of each second.
constexpr float kBlinkSeconds = 1.0f;

const Color4B kFill{20, 14, 48, 190};
const Color4B kEdge{255, 255, 255, 150};
const Color4B kEdgeFocused{255, 230, 140, 255};

// A hidden ancestor or an empty size rules the point out before any conversion. The edges count as
// inside: in a field 300 by 60, local (300, 60) hits and (301, 60) does not.
bool insideOwnRect(const Node* n, const Vec2& world) {
    for (const Node* p = n; p; p = p->getParent())
        if (!p->isVisible()) return false;
    const Size& s = n->getContentSize();
    if (s.width <= 0.0f || s.height <= 0.0f) return false;
    const Vec2 p = n->convertToNodeSpace(world);
    return p.x >= 0.0f && p.y >= 0.0f && p.x <= s.width && p.y <= s.height;
}

}  // namespace

TextField* TextField::create(const std::string& font, float fontSize, const Size& size) {
    auto* f = new TextField();
    f->font_ = font;
    f->label_ = Label::create("", font, fontSize);
    f->label_->setAnchorPoint({0.0f, 0.5f});
    f->label_->setName("text");
    f->addChild(f->label_);
    f->composed_ = Label::create("", font, fontSize);
    f->composed_->setAnchorPoint({0.0f, 0.5f});
    f->composed_->setColor({190, 190, 210});
    f->composed_->setName("composition");
    f->addChild(f->composed_);
    // A button without a picture over the whole field: a finger, the mouse, or the menu
    // focus of the keyboard and gamepad (DesktopControls) presses it.
    f->press_ = Button::create();
    f->press_->setName("press");
    f->press_->addTouchEventListener([f](Node*, Button::TouchEventType type) {
        if (type == Button::TouchEventType::Ended) f->focus();
    });
    f->addChild(f->press_);
    // Must come after the labels and the button exist, since the override sizes the button and
    // lays out the labels.
    f->setContentSize(size);
    f->autorelease();
    return f;
}

TextField::TextField() { setAnchorPoint({0.5f, 0.5f}); }

TextField::~TextField() {
    if (g_focused == this) {
        // Cleared before the hook runs, so that focused() no longer gives the dying field.
        // onFocusChange is not called here.
        g_focused = nullptr;
        if (focusHook()) focusHook()(nullptr);
    }
}

TextField* TextField::focused() { return g_focused; }

void TextField::setFocusHook(FocusHook hook) { focusHook() = std::move(hook); }

// The pointer moves first, so the old field's refresh already sees itself unfocused and may show
// its placeholder. Going from A to B, the hook hears B once, with no nullptr between, then A is
// told false and B true. A composition still open in the old field is dropped, not committed.
void TextField::setFocused(TextField* field) {
    if (g_focused == field) return;
    TextField* old = g_focused;
    g_focused = field;
    if (focusHook()) focusHook()(field);
    if (old) {
        old->composing_.clear();
        old->refresh();
        if (old->onFocusChange_) old->onFocusChange_(false);
    }
    if (field && field->onFocusChange_) field->onFocusChange_(true);
}

void TextField::setText(const std::string& text) {
    text_ = utf8::clean(text, maxChars_);
    refresh();
}

void TextField::setMaxChars(size_t n) {
    maxChars_ = n;
    // A lower limit cuts the present text at once, without a call to onChange.
    setText(text_);
}

void TextField::setPlaceholder(const std::string& text) {
    placeholder_ = text;
    refresh();
}

void TextField::setTextColor(const Color3B& c) {
    textColor_ = c;
    refresh();
}

void TextField::focus() {
    // Outside a running scene the focus is refused, because onExit is what gives it back.
    if (!isRunning()) return;
    // Only a fresh focus saves the text; a second tap while typing would otherwise make cancel
    // restore half-edited text.
    if (g_focused != this) {
        before_ = text_;
        blink_ = 0.0f;
    }
    setFocused(this);
    // setFocused refreshes only the field that loses the focus, so this one hides its own
    // placeholder here.
    refresh();
}

void TextField::blur() {
    if (g_focused == this) setFocused(nullptr);
}

void TextField::insertText(const std::string& utf8) {
    composing_.clear();
    const size_t have = utf8::length(text_);
    // With a limit of 32 and 30 characters kept, "abcd" adds only "ab". The test also keeps the
    // unsigned subtraction from wrapping round.
    if (have < maxChars_) text_ += utf8::clean(utf8, maxChars_ - have);
    changed();
}

void TextField::setComposition(const std::string& utf8) {
    // Limited on its own, not by the room left; insertText applies that when the text is
    // committed.
    composing_ = utf8::clean(utf8, maxChars_);
    refresh();
}

void TextField::backspace() {
    if (!composing_.empty()) return;  // the input method takes its own back
    if (text_.empty()) return;
    // Erases from the first byte of the last character: "aé" is three bytes, cut at index 1 to
    // leave "a".
    text_.erase(utf8::previousStart(text_, text_.size()));
    changed();
}

void TextField::replaceText(const std::string& utf8) {
    composing_.clear();
    text_ = utf8::clean(utf8, maxChars_);
    changed();
}

void TextField::submit() {
    // The focus goes first, so onSubmit may focus another field without losing it again here.
    blur();
    if (onSubmit_) onSubmit_(text_);
}

void TextField::cancel() {
    // Read before blur clears it: without the focus, before_ is left from an earlier edit and must
    // not come back. onFocusChange still sees the edited text, as it runs inside blur.
    const bool wasFocused = isFocused();
    blur();
    if (wasFocused) text_ = before_;
    refresh();
    if (onCancel_) onCancel_();
}

bool TextField::hitTest(const Vec2& world) const { return insideOwnRect(this, world); }

void TextField::changed() {
    blink_ = 0.0f;  // the caret shows while the player types
    refresh();
    if (onChange_) onChange_(text_);
}

void TextField::refresh() {
    // There are no labels until create has made them, yet the setters may already be called.
    if (!label_) return;
    const bool empty = text_.empty() && composing_.empty();
    label_->setString(Label::drawable(empty && !isFocused() ? placeholder_ : text_, font_));
    const Color3B dim{170, 170, 190};
    label_->setColor(empty ? dim : textColor_);
    composed_->setString(Label::drawable(composing_, font_));
    // Longer text is drawn smaller to fit the field, never cut.
    const Size s = getContentSize();
    // A field 300 wide leaves 300 - 32 - 3 - 2 = 263, so text 526 wide gets scale 0.5. The floor
    // of 1 keeps the scale positive in very narrow fields.
    const float inner = std::max(1.0f, s.width - 2.0f * kPadding - kCaretWidth - 2.0f);
    const float wide = label_->getContentSize().width + composed_->getContentSize().width;
    const float scale = wide > inner ? inner / wide : 1.0f;
    label_->setScale(scale);
    label_->setPosition(kPadding, s.height * 0.5f);
    composed_->setScale(scale);
    composed_->setPosition(kPadding + label_->getContentSize().width * scale, s.height * 0.5f);
}

void TextField::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void TextField::onExit() {
    blur();
    Node::onExit();
}

void TextField::update(float dt) {
    if (!isFocused()) return;
    blink_ += dt;
    // One subtraction is enough for frames shorter than a second: 0.99 + 0.02 wraps to 0.01.
    if (blink_ >= kBlinkSeconds) blink_ -= kBlinkSeconds;
}

void TextField::setContentSize(const Size& s) {
    Node::setContentSize(s);
    if (press_) {
        press_->setContentSize(s);
        press_->setPosition(s.width * 0.5f, s.height * 0.5f);
    }
    refresh();
}

void TextField::draw(Renderer& r, const Transform& world, uint8_t opacity) {
    const Size& s = getContentSize();
    auto alpha = [opacity](const Color4B& c) {
        // Opacity 128 turns an alpha of 190 into 95; the result never passes 255, so the cast
        // loses nothing.
        return Color4B{c.r, c.g, c.b, uint8_t(unsigned(c.a) * opacity / 255u)};
    };
    r.drawRect(Rect(0, 0, s.width, s.height), world, alpha(kFill));
    const bool on = isFocused();
    const Color4B edge = alpha(on ? kEdgeFocused : kEdge);
    const float t = on ? 4.0f : 2.0f;
    r.drawRect(Rect(0, 0, s.width, t), world, edge);
    r.drawRect(Rect(0, s.height - t, s.width, t), world, edge);
    r.drawRect(Rect(0, 0, t, s.height), world, edge);
    r.drawRect(Rect(s.width - t, 0, t, s.height), world, edge);
    if (!on || !label_) return;
    const float scale = label_->getScaleX();
    // Without text the caret starts at the padding, whatever width the label reports.
    const float textEnd =
        text_.empty() ? kPadding : kPadding + label_->getContentSize().width * scale;
    const float composedWidth = composed_->getContentSize().width * scale;
    // The composition is underlined; the caret follows it.
    if (composedWidth > 0.0f)
        r.drawRect(Rect(textEnd, s.height * 0.22f, composedWidth, 2.0f), world, edge);
    if (blink_ < kBlinkSeconds * 0.5f) {
        const float h = s.height * 0.6f;
        // The caret covers 1 to 4 points past the text, within the 5 that refresh keeps free.
        r.drawRect(Rect(textEnd + composedWidth + 1.0f, (s.height - h) * 0.5f, kCaretWidth, h),
                   world, alpha(Color4B{textColor_.r, textColor_.g, textColor_.b, 255}));
    }
}

}  // namespace engine
