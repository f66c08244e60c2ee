// TextField: a one-line field the player types in (a name, say). Tapped (or pressed with
// the menu focus of the keyboard or a gamepad), it takes the keyboard's focus: the platform's text
// input starts (the desktop's keyboard and input methods, the page's own input in the browser,
// which brings up a phone's on-screen keyboard) and what is typed goes to this field alone until it
// lets go.
//
// Typed text arrives committed (insertText) or being composed by an input method
// (setComposition): a composition is shown after the text but is no part of it until the
// input method commits it. The field keeps at most maxChars() characters (code points,
// not bytes); what would go past it is dropped, and so is anything that is no valid UTF-8
// or a hidden character (controls, direction marks). Backspace takes off one character.
// Enter (submit) and a touch elsewhere let go of the focus and tell onSubmit; Escape
// (cancel) puts back the text the field had when it took the focus and tells onCancel.
// The caret sits after the last character.
//
// At most one field has the focus; it loses it when it leaves the scene. The platform
// learns of every change through the focus hook (App sets it).
#pragma once

#include <functional>
#include <string>

#include "engine/render/Widgets.h"

namespace engine {

class TextField : public Node {
public:
    // A field `size` design points large, its text in `font` at `fontSize`.
    static TextField* create(const std::string& font, float fontSize, const Size& size);
    TextField();
    ~TextField() override;
    const char* typeName() const override { return "textfield"; }

    // The text as kept (no composition); setting it cleans it and cuts it to the limit.
    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    void setMaxChars(size_t n);
    size_t maxChars() const { return maxChars_; }
    // Shown dimmed while the field is empty.
    void setPlaceholder(const std::string& text);
    void setTextColor(const Color3B& c);

    // Called with the text when the player confirms it (Enter, a touch elsewhere).
    void setOnSubmit(std::function<void(const std::string&)> cb) { onSubmit_ = std::move(cb); }
    void setOnCancel(std::function<void()> cb) { onCancel_ = std::move(cb); }
    // Called when the field takes the focus (true) and when it lets go of it (false).
    void setOnFocusChange(std::function<void(bool focused)> cb) { onFocusChange_ = std::move(cb); }
    // Called after every change of the text while it has the focus.
    void setOnChange(std::function<void(const std::string&)> cb) { onChange_ = std::move(cb); }

    void focus();
    // Lets go of the focus without a word to onSubmit or onCancel.
    void blur();
    bool isFocused() const { return focused() == this; }
    static TextField* focused();
    // The platform's side: told with the field that takes the focus, or nullptr when none
    // has it any more.
    using FocusHook = std::function<void(TextField* field)>;
    static void setFocusHook(FocusHook hook);

    // -- input, as the platform gives it to the focused field -------------------------
    void insertText(const std::string& utf8);
    void setComposition(const std::string& utf8);
    const std::string& composition() const { return composing_; }
    void backspace();
    // The whole text at once (the browser page's input holds it): kept as far as it is
    // valid and within the limit; any composition ends.
    void replaceText(const std::string& utf8);
    // Confirms: lets go of the focus and tells onSubmit.
    void submit();
    // Gives up: the text from before the focus comes back, the focus goes.
    void cancel();

    // True when the world point lies inside the field (and it and its ancestors show).
    bool hitTest(const Vec2& world) const;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void setContentSize(const Size& s) override;
    void draw(Renderer& r, const Transform& world, uint8_t opacity) override;

private:
    void changed();
    void refresh();
    void setFocused(TextField* field);

    std::string text_, composing_, before_, placeholder_;
    size_t maxChars_ = 32;
    std::string font_;
    Color3B textColor_{255, 255, 255};
    Label* label_ = nullptr;
    Label* composed_ = nullptr;
    Button* press_ = nullptr;
    float blink_ = 0.0f;
    std::function<void(const std::string&)> onSubmit_, onChange_;
    std::function<void()> onCancel_;
    std::function<void(bool)> onFocusChange_;
};

}  // namespace engine
