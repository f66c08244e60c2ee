// The text field as the desktop's keyboard reaches it: SDL's text and composition events
// and the editing keys pushed into the queue the windowed App polls, the field tapped
// into focus. Typed text is checked and limited in characters, an input method's
// composition counts only once committed, and while the field has the focus no key
// reaches the screen under it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/Utf8.h"
#include "engine/input/TextField.h"
#include "engine/render/Renderer.h"
#include "support/EngineHarness.h"

namespace {

using namespace engine;

struct KeyLayer : Layer {
    std::vector<KeyCode> released;
    void onKeyReleased(KeyCode k) override { released.push_back(k); }
};

class TextFieldTest : public ::testing::Test {
protected:
    TextFieldTest() : h_(options()) {}
    static test::HarnessOptions options() {
        test::HarnessOptions o;
        o.render = RenderMode::Window;
        return o;
    }
    void SetUp() override {
        if (!h_.app().renderer()) GTEST_SKIP() << "no window under this video driver";
        keys_ = new KeyLayer();
        ASSERT_TRUE(keys_->init());
        keys_->autorelease();
        keys_->setKeyboardEnabled(true);
        h_.scene()->addChild(keys_);
        field_ = TextField::create("", 28.0f, {400, 60});
        field_->setPosition(384, 512);
        field_->setMaxChars(6);
        field_->setOnSubmit([this](const std::string& t) { submitted_.push_back(t); });
        field_->setOnCancel([this] { ++cancelled_; });
        keys_->addChild(field_);
        h_.step();
    }
    static void text(const char* s) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, s, sizeof e.text.text);
        SDL_PushEvent(&e);
    }
    static void composing(const char* s) {
        SDL_Event e{};
        e.type = SDL_TEXTEDITING;
        SDL_strlcpy(e.edit.text, s, sizeof e.edit.text);
        SDL_PushEvent(&e);
    }
    static void key(SDL_Keycode sym, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat ? 1 : 0;
        SDL_PushEvent(&e);
        if (repeat) return;
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
    }
    void focus() {
        h_.tap({384, 512});
        h_.step();
        ASSERT_TRUE(field_->isFocused());
    }

    test::EngineHarness h_;
    KeyLayer* keys_ = nullptr;
    TextField* field_ = nullptr;
    std::vector<std::string> submitted_;
    int cancelled_ = 0;
};

TEST_F(TextFieldTest, TypingIsCheckedLimitedInCharactersAndTakenBackByCharacter) {
    EXPECT_FALSE(SDL_IsTextInputActive());  // off until a field asks for it
    // Text before the focus goes nowhere.
    text("x");
    h_.step();
    EXPECT_EQ(field_->getText(), "");

    focus();
    EXPECT_TRUE(SDL_IsTextInputActive());
    text("Zo\xc3\xa9");    // Zoé: 3 characters, 4 bytes
    text("\x1b[1\x07");    // an escape and a bell are dropped, "[1" stays
    text("\xff\xfe");      // no UTF-8 at all
    text("\xe2\x80\xae");  // the mark that turns text around
    h_.step();
    EXPECT_EQ(field_->getText(), "Zo\xc3\xa9[1");
    text("\xe5\x90\x8d\xe5\x89\x8d");  // two CJK characters, one room left
    h_.step();
    EXPECT_EQ(field_->getText(), "Zo\xc3\xa9[1\xe5\x90\x8d");
    EXPECT_EQ(utf8::length(field_->getText()), 6u);

    // Backspace takes one character, however many bytes; held, it goes on.
    key(SDLK_BACKSPACE);
    h_.step();
    EXPECT_EQ(field_->getText(), "Zo\xc3\xa9[1");
    key(SDLK_BACKSPACE);
    key(SDLK_BACKSPACE);
    h_.step();
    EXPECT_EQ(field_->getText(), "Zo\xc3\xa9");
    key(SDLK_BACKSPACE);
    key(SDLK_BACKSPACE, true);
    key(SDLK_BACKSPACE, true);
    key(SDLK_BACKSPACE, true);  // past the start: nothing left to take
    h_.step();
    EXPECT_EQ(field_->getText(), "");

    // None of it reached the screen as a key.
    EXPECT_TRUE(keys_->released.empty());
}

TEST_F(TextFieldTest, ACompositionCountsOnlyOnceCommitted) {
    focus();
    text("a");
    composing("k");
    composing("\xe3\x81\x8b");  // か, being composed
    h_.step();
    EXPECT_EQ(field_->getText(), "a");
    EXPECT_EQ(field_->composition(), "\xe3\x81\x8b");
    // Backspace is the input method's while it composes.
    key(SDLK_BACKSPACE);
    h_.step();
    EXPECT_EQ(field_->getText(), "a");
    text("\xe8\xa6\x8b");  // committed as 見
    h_.step();
    EXPECT_EQ(field_->getText(), "a\xe8\xa6\x8b");
    EXPECT_EQ(field_->composition(), "");
    // A composition abandoned leaves nothing when the field lets go.
    composing("zz");
    h_.step();
    key(SDLK_RETURN);
    h_.step();
    EXPECT_EQ(field_->composition(), "");
    EXPECT_EQ(submitted_, std::vector<std::string>{"a\xe8\xa6\x8b"});
}

TEST_F(TextFieldTest, EnterConfirmsEscapeCancelsAndNeitherReachesTheScreen) {
    field_->setText("Ann");
    focus();
    text("ie");
    key(SDLK_RETURN);
    h_.step();
    EXPECT_FALSE(field_->isFocused());
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_EQ(submitted_, std::vector<std::string>{"Annie"});

    // Escape puts back the text from before the focus; its release is no back key.
    focus();
    text("xyz");
    h_.step();
    key(SDLK_ESCAPE);
    h_.step();
    EXPECT_FALSE(field_->isFocused());
    EXPECT_EQ(field_->getText(), "Annie");
    EXPECT_EQ(cancelled_, 1);
    EXPECT_TRUE(keys_->released.empty());
    // A gamepad's B gives the typing up as Escape does.
    focus();
    text("q");
    SDL_Event pad{};
    pad.type = SDL_CONTROLLERBUTTONDOWN;
    pad.cbutton.button = SDL_CONTROLLER_BUTTON_B;
    SDL_PushEvent(&pad);
    pad.type = SDL_CONTROLLERBUTTONUP;
    SDL_PushEvent(&pad);
    h_.step();
    EXPECT_FALSE(field_->isFocused());
    EXPECT_EQ(field_->getText(), "Annie");
    EXPECT_EQ(cancelled_, 2);
    EXPECT_TRUE(keys_->released.empty());
    // With no field focused, Escape is the back key again.
    key(SDLK_ESCAPE);
    h_.step();
    EXPECT_EQ(keys_->released, std::vector<KeyCode>{KeyCode::Back});
}

TEST_F(TextFieldTest, ATouchElsewhereConfirmsAndLeavingTheSceneLetsGo) {
    focus();
    text("Bo");
    h_.step();
    h_.tap({100, 100});
    h_.step();
    EXPECT_FALSE(field_->isFocused());
    EXPECT_EQ(submitted_, std::vector<std::string>{"Bo"});
    EXPECT_EQ(field_->getText(), "Bo");

    focus();
    field_->removeFromParent();
    h_.step();
    EXPECT_EQ(TextField::focused(), nullptr);
    EXPECT_FALSE(SDL_IsTextInputActive());
}

// Without a mouse: the menu focus of the arrow keys reaches the field and Enter opens it;
// the key that opened it is not typed, and the next Enter confirms.
TEST_F(TextFieldTest, TheKeyboardsMenuFocusOpensTheField) {
    key(SDLK_DOWN);
    h_.step(2);
    key(SDLK_RETURN);
    h_.step(2);
    ASSERT_TRUE(field_->isFocused());
    text("Al");
    key(SDLK_RETURN);
    h_.step();
    EXPECT_FALSE(field_->isFocused());
    EXPECT_EQ(submitted_, std::vector<std::string>{"Al"});
}

}  // namespace
