// EditorScene: what the buttons and keys do, the check, sharing and opening codes, and the
// panels over the editor (the player's levels, the help).
#include <string>

#include "bridge/PlatformBridge.h"
#include "engine/core/Action.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/Widgets.h"
#include "game/CodeLevel.h"
#include "game/EditorModel.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/LevelCheck.h"
#include "game/ShareCode.h"
#include "game/SoundNames.h"
#include "screens/EditorScene.h"

namespace {

constexpr const char* kFont = "Comfortaa-Bold.ttf";
constexpr int kLevelsPerPage = 6;
const engine::Color4B kPanelColour{24, 18, 52, 235};

// Texts that end in a space are prefixes: act() and the delete handler append a code, a name or a
// number to them, so the space must stay.
const char* const NO_BREAKABLE_TEXT = "Add a brick that can be broken: grey ones never break";
const char* const SEALED_TEXT = "No ball can reach the marked bricks: open a way through the grey";
const char* const GOOD_TEXT = "This level can be won";
const char* const NOTHING_TO_COPY_TEXT = "Select a rectangle first";
const char* const COPIED_TEXT = "Copied: tap where the copy goes after Paste";
const char* const PASTE_WHERE_TEXT = "Tap the cell for the copy's top-left corner";
const char* const NO_COPY_TEXT = "Nothing copied yet";
const char* const SHARED_TEXT = "Code and link copied: ";
const char* const SHARE_FAILED_TEXT = "Your level's code: ";
const char* const OPEN_QUESTION = "Paste a level code or its link";
const char* const NO_CODE_TEXT = "No code given (the clipboard is empty)";
const char* const OPENED_TEXT = "Level opened from its code";
const char* const SAVED_TEXT = "Saved as ";
const char* const RENAME_QUESTION = "A new name for the level";
const char* const NO_LEVELS_TEXT = "No levels saved yet: Save keeps the one on the grid";
const char* const DELETED_TEXT = "Deleted ";
const char* const NEW_LEVEL_NAME = "My level ";

engine::Label* label(const std::string& text, float size) {
    engine::Label* l = engine::Label::create(text, kFont, size);
    if (l) l->setOutline(engine::Color4B{43, 33, 80, 255}, 2);
    return l;
}

// A button of the panels: a picture with words on it.
// `then` runs on the next frame, from `owner`: it may take the panel, button and all, away.
engine::Button* panelButton(engine::Node* owner, const std::string& name, const char* frame,
                            const std::string& text, float scale, std::function<void()> then) {
    engine::Button* b = engine::Button::create(frame);
    if (!b) return nullptr;
    b->setName(name);
    b->setScale(scale);
    if (engine::Label* words = label(text, 40.0f)) {
        const engine::Size size = b->getContentSize();
        words->setPosition(size.width * 0.5f, size.height * 0.56f);
        b->addChild(words);
    }
    // The action is a copy, so it needs nothing of the caller's locals later. owner is a bare
    // pointer and must outlive the button; the callers here pass the scene itself.
    b->addTouchEventListener([owner, then](engine::Node*, engine::Button::TouchEventType type) {
        if (type != engine::Button::TouchEventType::Ended) return;
        GameManager::sharedGameManager()->playEffectAudio(SOUND_BUTTON);
        owner->runAction(engine::CallFunc::create(then));
    });
    return b;
}

}  // namespace

const char* const EditorScene::CLEARED_TEXT = "Cleared by its maker";

// The key list repeats what onKeyReleased does, so a key changed there must be changed here too.
const char* const EditorScene::HELP_TEXT =
    "Tap or drag on the grid to paint the brick chosen below: shape, hits, colour (grey never "
    "breaks).\n"
    "Erase: tap or drag to take bricks away.  Select: drag a rectangle, then Copy, Mirror or "
    "Delete.\n"
    "Paste: tap where the copy's top-left corner goes.  Mirror: the selection, or the whole "
    "grid.\n"
    "Check: can the level be won?  Test: play it, then come back.  Share: copy its code and "
    "link.\n"
    "Open code: paste a code or link.  Save and My levels: keep, rename and delete levels.\n\n"
    "Keys: B paint, E erase, S select, Z undo, Y redo, C copy, V paste, M mirror, Delete "
    "clear the selection, T test, Esc back (with or without Ctrl).";

// Carries out one action on the shared EditorModel. Cases that end in break reach the refresh() at
// the bottom, so the screen follows the model even after a refusal; those that leave the scene
// return before it.
void EditorScene::act(Action action) {
    EditorModel& model = EditorModel::instance();
    GameManager* gm = GameManager::sharedGameManager();
    switch (action) {
        case PAINT:
            model.setTool(EditorModel::Tool::Paint);
            refreshPalette();
            break;
        case ERASE:
            model.setTool(EditorModel::Tool::Erase);
            break;
        case SELECT:
            model.setTool(EditorModel::Tool::Select);
            break;
        case MIRROR:
            model.mirror();
            break;
        case COPY:
            showMessage(model.copy() ? COPIED_TEXT : NOTHING_TO_COPY_TEXT);
            break;
        case PASTE:
            if (!model.hasCopy()) {
                showMessage(NO_COPY_TEXT);
                break;
            }
            model.setTool(EditorModel::Tool::Paste);
            showMessage(PASTE_WHERE_TEXT);
            break;
        case UNDO:
            model.undo();
            // The marks come from a check of an earlier grid, so a step back or forward drops
            // them.
            marked.clear();
            break;
        case REDO:
            model.redo();
            marked.clear();
            break;
        case CLEAR_SELECTION:
            model.eraseSelection();
            break;
        case CHECK:
            runCheck(false);
            break;
        case TEST:
            // On failure runCheck has already shown the reason and marked the cells, so breaking
            // out is enough. A good level gives no message here, as play starts at once.
            if (!runCheck(true)) break;
            CodeLevel::instance().set(model.grid(), true);
            gm->session().setModeGame(MODE_CODE);
            gm->session().setLevelPlaying(0);
            gm->goPlayAtOnce();
            return;
        case SHARE: {
            if (!runCheck(true)) break;
            const std::string code = sharecode::encode(model.grid());
            const bool copied = PlatformBridge::get().shareLevel(code, sharecode::linkFor(code));
            // The code is shown whether or not the copy worked, so the player can still read it
            // off. The brackets are needed because + binds tighter than ?:.
            showMessage((copied ? SHARED_TEXT : SHARE_FAILED_TEXT) + code);
            break;
        }
        case OPEN: {
            const std::string text = PlatformBridge::get().askText(OPEN_QUESTION, "");
            if (text.empty()) {
                showMessage(NO_CODE_TEXT);
                break;
            }
            // codeInText runs first so that a whole link is taken as well as a bare code. Text
            // that fails to decode leaves the grid and its marks alone and shows the decoder's own
            // message.
            const sharecode::Decoded level = sharecode::decode(sharecode::codeInText(text));
            if (!level.ok()) {
                showMessage(level.message);
                break;
            }
            model.load(level.grid);
            marked.clear();
            showMessage(OPENED_TEXT);
            break;
        }
        case SAVE: {
            CodeLevel& own = CodeLevel::instance();
            const std::string code = sharecode::encode(model.grid());
            // The default number is one more than the count of kept levels: with two saved it
            // gives "My level 3".
            std::string name = NEW_LEVEL_NAME + std::to_string(own.levels().size() + 1);
            // A grid whose code is already in the list is saved under that entry's name instead,
            // so saving an unchanged level after a rename keeps the new name. If several entries
            // share the code, the last one's name is taken.
            for (const OwnLevel& l : own.levels())
                if (l.code == code) name = l.name;
            own.save(name, code);
            showMessage(SAVED_TEXT + name);
            break;
        }
        case LEVELS:
            showLevels(0);
            break;
        case HELP:
            showHelp();
            break;
        case BACK:
            if (panel) {
                closePanel();
                break;
            }
            gm->goMainMenu();
            return;
    }
    refresh();
}

// Checks the grid now in the model, replaces the marks with the sealed cells and returns whether
// the level passed. The old marks go first, so a good result also wipes those of the last check. A
// lack of breakable bricks is reported ahead of sealed ones, and quietWhenGood silences only the
// message of success.
bool EditorScene::runCheck(bool quietWhenGood) {
    const levelcheck::Result result = levelcheck::check(EditorModel::instance().grid());
    marked.clear();
    for (const levelcheck::Cell& cell : result.sealed) marked.emplace_back(cell.col, cell.row);
    if (result.noBreakable)
        showMessage(NO_BREAKABLE_TEXT);
    else if (!result.sealed.empty())
        showMessage(SEALED_TEXT);
    else if (!quietWhenGood)
        showMessage(GOOD_TEXT);
    refresh();
    return result.ok();
}

// Does no harm with no panel open, which lets showLevels and showHelp call it first and so keep
// one panel at most. The pointer is set to null because act(BACK) takes any other value for an
// open panel.
void EditorScene::closePanel() {
    if (panel) panel->removeFromParentAndCleanup(true);
    panel = nullptr;
}

namespace {

// Returns the panel already added to `over`; callers keep the pointer in `panel` so that
// closePanel can find it. It covers the visible size and swallows touches, so taps do not paint
// the grid beneath.
engine::Panel* makePanel(engine::Node* over, const char* name) {
    const engine::Size visible = GameManager::sharedGameManager()->getVisibleSize();
    engine::Panel* p = engine::Panel::create();
    p->setName(name);
    p->setContentSize(visible);
    p->setSwallowTouches(true);
    p->setBackgroundColor(kPanelColour);
    over->addChild(p, 20);
    return p;
}

}  // namespace

// Builds one page of the list from scratch, starting at firstIndex; paging, renaming and deleting
// call it again rather than altering the rows. With no levels it leaves only a message and no
// panel.
void EditorScene::showLevels(int firstIndex) {
    closePanel();
    CodeLevel& own = CodeLevel::instance();
    if (own.levels().empty()) {
        showMessage(NO_LEVELS_TEXT);
        return;
    }
    const engine::Size visible = GameManager::sharedGameManager()->getVisibleSize();
    const float s = visible.width / 768.0f;
    engine::Panel* p = makePanel(rootLayout, "editor_levels");
    panel = p;
    if (engine::Label* title = label("My levels", 44.0f)) {
        title->setPosition(visible.width * 0.5f, visible.height * 0.92f);
        title->setScale(s);
        p->addChild(title);
    }
    const int count = static_cast<int>(own.levels().size());
    for (int i = firstIndex; i < count && i < firstIndex + kLevelsPerPage; ++i) {
        const OwnLevel& level = own.levels()[i];
        // At 768 by 1024, s is 1 and the rows start near 840, so the sixth sits near 290 and its
        // buttons near 250, clear of the bottom buttons at 82. An eighth row would put its buttons
        // near 30, past them.
        const float y = visible.height * 0.82f - static_cast<float>(i - firstIndex) * 110.0f * s;
        const std::string words = level.name + (level.clearedByMaker ? "  *" : "");
        if (engine::Label* name = label(words, 30.0f)) {
            name->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
            name->setPosition(30.0f * s, y);
            name->setScale(s);
            p->addChild(name);
        }
        const std::string tag = std::to_string(i);
        const float bs = 0.42f * s;
        // The three handlers hold the index and look the entry up when tapped, since a reference
        // into the list could dangle once the list changes. The index stays right because a
        // deletion rebuilds the panel.
        auto open = [this, i] {
            const sharecode::Decoded d = sharecode::decode(CodeLevel::instance().levels()[i].code);
            closePanel();
            if (d.ok()) {
                EditorModel::instance().load(d.grid);
                showMessage(CodeLevel::instance().levels()[i].name);
            }
            refresh();
        };
        auto rename = [this, i, firstIndex] {
            const std::string name = PlatformBridge::get().askText(
                RENAME_QUESTION, CodeLevel::instance().levels()[i].name);
            if (!name.empty()) CodeLevel::instance().rename(i, name);
            showLevels(firstIndex);
        };
        auto remove = [this, i, firstIndex] {
            const std::string name = CodeLevel::instance().levels()[i].name;
            CodeLevel::instance().remove(i);
            // Stays on this page unless it has just lost its last entry: with 13 levels and
            // firstIndex 12, a deletion leaves 12, so 12 < 12 fails and the list goes back to its
            // first page.
            showLevels(firstIndex < static_cast<int>(CodeLevel::instance().levels().size())
                           ? firstIndex
                           : 0);
            // Shown after showLevels, whose own message about an empty list would otherwise come
            // last when the final level is deleted.
            showMessage(DELETED_TEXT + name);
        };
        const struct {
            const char* name;
            const char* frame;
            const char* text;
            std::function<void()> then;
            float x;
        } buttons[] = {
            {"level_open_", "ipad/images/btn_mid_teal.png", "Open", open, 0.55f},
            {"level_rename_", "ipad/images/btn_mid_gold.png", "Rename", rename, 0.7f},
            {"level_delete_", "ipad/images/btn_mid_coral.png", "Delete", remove, 0.85f},
        };
        for (const auto& b : buttons) {
            if (engine::Button* button =
                    panelButton(this, b.name + tag, b.frame, b.text, bs, b.then)) {
                button->setPosition(visible.width * b.x, y - 40.0f * s);
                p->addChild(button);
            }
        }
    }
    const float bottom = visible.height * 0.08f;
    // Six levels give 6 < 6 and no More button; the seventh brings it.
    if (firstIndex + kLevelsPerPage < count) {
        if (engine::Button* more =
                panelButton(this, "levels_more", "ipad/images/btn_mid_gold.png", "More", 0.6f * s,
                            [this, firstIndex] { showLevels(firstIndex + kLevelsPerPage); })) {
            more->setPosition(visible.width * 0.25f, bottom);
            p->addChild(more);
        }
    }
    if (engine::Button* close = panelButton(this, "levels_close", "ipad/images/btn_mid_teal.png",
                                            "Close", 0.6f * s, [this] { closePanel(); })) {
        close->setPosition(visible.width * 0.75f, bottom);
        p->addChild(close);
    }
}

void EditorScene::showHelp() {
    closePanel();
    const engine::Size visible = GameManager::sharedGameManager()->getVisibleSize();
    const float s = visible.width / 768.0f;
    engine::Panel* p = makePanel(rootLayout, "editor_help");
    panel = p;
    if (engine::Label* text = label(HELP_TEXT, 26.0f)) {
        // The line width applies before the scale: 700 times s is about 91% of the visible width
        // on any screen.
        text->setMaxLineWidth(700.0f);
        text->setPosition(visible.width * 0.5f, visible.height * 0.55f);
        text->setScale(s);
        p->addChild(text);
    }
    if (engine::Button* close = panelButton(this, "help_close", "ipad/images/btn_mid_teal.png",
                                            "Close", 0.6f * s, [this] { closePanel(); })) {
        close->setPosition(visible.width * 0.5f, visible.height * 0.1f);
        p->addChild(close);
    }
}

// Turns a key into an action and leaves the rest to act(), so a key meets the same checks and
// refusals. No modifier is looked at, which is why C and Ctrl+C do the same. The check, sharing,
// opening, saving and the two panels have no key here.
void EditorScene::onKeyReleased(engine::KeyCode key) {
    using engine::KeyCode;
    switch (key) {
        case KeyCode::Back:
            act(BACK);
            break;
        case KeyCode::Z:
            act(UNDO);
            break;
        case KeyCode::Y:
            act(REDO);
            break;
        case KeyCode::C:
            act(COPY);
            break;
        case KeyCode::V:
            act(PASTE);
            break;
        case KeyCode::M:
            act(MIRROR);
            break;
        case KeyCode::E:
            act(ERASE);
            break;
        case KeyCode::B:
            act(PAINT);
            break;
        case KeyCode::S:
            act(SELECT);
            break;
        case KeyCode::T:
            act(TEST);
            break;
        case KeyCode::Delete:
            act(CLEAR_SELECTION);
            break;
        default:
            break;
    }
}
