/*
 * Turns a layout file into a screen whose named buttons all lead to one handler. loadAndDrawLayer
 * builds and places the root and wires the shared table; init then adds that root to the layer, so
 * the loading has to come first. A touch reaches touchEventListener, which picks the action by the
 * button's tag and hands it to GameManager for navigation, popups and progress. Gold, mode and
 * level live in GameManager, while the screen itself holds just the cost and the label.
 */
#include "screens/SceneParent.h"

#include <string>

#include "engine/platform/App.h"
#include "engine/render/Layout.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/RunCapture.h"
#include "game/SceneIds.h"
#include "game/SoundNames.h"
#include "screens/ButtonTags.h"
#include "screens/ButtonWiring.h"

namespace {

struct SharedButton {
    const char* name;
    int tag;
};

// The buttons every screen layout may carry, wired in this order.
constexpr SharedButton kSharedButtons[] = {
    {"btn_score", BTN_TAG_SCORE},     {"btn_facebook", BTN_TAG_SHARE},
    {"btn_retry", BTN_TAG_REPLAY},    {"btn_pause", BTN_TAG_PAUSE},
    {"btn_setting", BTN_TAG_SETTING}, {"btn_classic", BTN_TAG_CLASSIC},
    {"btn_endless", BTN_TAG_ENDLESS}, {"btn_theme", BTN_TAG_THEME},
    {"btn_play", BTN_TAG_PLAY},       {"btn_backtomain", BTN_TAG_BACK_TO_MAIN},
    {"btn_coin", BTN_TAG_COIN},       {"btn_help", BTN_TAG_HELP},
    {"btn_editor", BTN_TAG_EDITOR},
};

}  // namespace

bool SceneParent::init() {
    if (!Layer::init()) return false;
    // After a failed load rootLayout is null; the screen still initialises and takes keys, but
    // shows no layout.
    if (rootLayout) addChild(rootLayout, 2);
    setKeyboardEnabled(true);
    return true;
}

void SceneParent::loadAndDrawLayer(const std::string& file) {
    GameManager* gm = GameManager::sharedGameManager();
    rootLayout = engine::LayoutLoader::createNode(file);
    if (!rootLayout) return;  // the loader has logged the file and the problem
    // The size is set before doLayout, so the children are laid out for the visible area and not
    // for the size in the file.
    rootLayout->setContentSize(gm->getVisibleSize());
    engine::doLayout(rootLayout);
    rootLayout->setPosition(gm->getOrigin());
    rootLayout->setName("parent_loader");
    // One table serves every screen: a name that this layout lacks is skipped in
    // setTouchEventForAllButtons.
    for (const SharedButton& b : kSharedButtons) {
        setTouchEventForAllButtons(rootLayout, b.name, b.tag, true);
    }
}

void SceneParent::setTouchEventForAllButtons(engine::Node* parent, const std::string& name, int tag,
                                             bool uniform) {
    engine::Node* child = wireChildButton(
        parent, name, tag, [this](engine::Node* sender, engine::Button::TouchEventType type) {
            touchEventListener(sender, type);
        });
    if (!child) return;
    const engine::Size visible = GameManager::sharedGameManager()->getVisibleSize();
    const engine::Size design = engine::App::instance().getDesignSize();
    // With a design of 768 x 1024 and a visible area of 576 x 1024, sx is 0.75 and sy is 1. A
    // uniform button is scaled 0.75 both ways and keeps its shape; otherwise it is narrowed to
    // 0.75 at full height.
    const float sx = visible.width / design.width;
    const float sy = visible.height / design.height;
    child->setScale(sx, uniform ? sx : sy);
}

void SceneParent::touchEventListener(engine::Node* sender, engine::Button::TouchEventType type) {
    if (!sender) return;
    const int tag = sender->getTag();
    if (type != engine::Button::TouchEventType::Ended) return;
    GameManager* gm = GameManager::sharedGameManager();
    gm->playEffectAudio(SOUND_BUTTON);

    switch (tag) {
        case BTN_TAG_PLAY: {
            const int gold = gm->progress().getGold();
            // Exact gold is enough: a cost of 100 with 100 gold leaves 0 and starts. With too
            // little the touch ends here, after its click, and no gold is taken. The default cost
            // of 0 makes the start free.
            if (goldToPay > gold) return;
            gm->progress().setGold(gold - goldToPay);
            gm->goPlay();
            break;
        }
        case BTN_TAG_SCORE:
            gm->goShowLeaderBroad();
            break;
        case BTN_TAG_SHARE:
            gm->goShareFacebook();
            break;
        case BTN_TAG_PAUSE:
            RunCapture::instance().event(RunFile::Kind::Paused);
            gm->goPause(this);
            gm->goShowPopup(this, POPUP_PAUSE);
            break;
        case BTN_TAG_RATE:
            gm->goRate();
            break;
        case BTN_TAG_THEME:
            gm->goChangeTheme();
            break;
        case BTN_TAG_BACK_TO_MAIN:
            // The way back depends on how play was entered: endless came from a menu button, every
            // other mode returns to the level map.
            if (gm->session().getModeGame() == MODE_ENDLESS) {
                gm->goMainMenu();
            } else {
                gm->goMapLevel();
            }
            break;
        case BTN_TAG_SETTING:
            gm->goShowPopup(this, POPUP_SETTING);
            break;
        case BTN_TAG_EDITOR:
            gm->goEditor();
            break;
        case BTN_TAG_CLASSIC:
            // The mode is set before the map opens, because the back button and later steps read
            // it from the session.
            gm->session().setModeGame(MODE_CLASSIC);
            gm->goMapLevel();
            break;
        case BTN_TAG_ENDLESS:
            // The item choice reads the level while it is built, so level 1 is set first.
            gm->session().setModeGame(MODE_ENDLESS);
            gm->session().setLevelPlaying(1);
            gm->goChoiceItem();
            break;
        case BTN_TAG_COIN:
            gm->goShowPopup(this, POPUP_GET_COIN);
            break;
        case BTN_TAG_HELP:
            gm->goShowPopup(this, POPUP_HELP);
            break;
        default:
            break;  // "btn_retry" and unknown tags: the click only
    }
}

void SceneParent::updateGoldText() {
    // A screen without a gold label may call this too; nothing happens then.
    if (!goldLabel) return;
    goldLabel->setString(std::to_string(GameManager::sharedGameManager()->progress().getGold()));
}

void SceneParent::pauseAndAskBackToMain() {
    GameManager* gm = GameManager::sharedGameManager();
    RunCapture::instance().event(RunFile::Kind::Paused);
    gm->goPause(this);
    // This mark is what sets the back key apart from the pause button, which records and pauses in
    // the same way but leaves the playing mark alone.
    gm->session().setIsPlaying(false);
    GameManager::sharedGameManager()->goShowPopup(this, POPUP_CONFIRM_MAIN_MENU);
}
