/*
 * Runs a popup's life from layout to removal. init() stores the owner and kind, builds the tree,
 * calls the subclass's buildPanel() and then attaches the result. Button taps reach
 * touchEventListener(), which either acts at once or goes through closeThen(): that marks the
 * popup as closing, slides the panels out and runs the next step after a delay. Returning to play
 * ends in onResume(), which removes the popup and resumes the owner.
 */
#include "screens/PopupParent.h"

#include <cstdlib>

#include "engine/core/Action.h"
#include "engine/platform/App.h"
#include "engine/render/Layout.h"
#include "game/CommonBase.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/RunCapture.h"
#include "game/SceneIds.h"
#include "game/SceneRoutes.h"
#include "game/SoundNames.h"
#include "screens/ButtonTags.h"
#include "screens/ButtonWiring.h"
#include "screens/ReadyCount.h"

namespace {

// The two panels a closing popup slides out.
constexpr const char* kPanelNames[] = {"parent", "ListView"};

// The bright look stands for "on"; a node that is not a button is ignored.
void showSwitch(engine::Node* node, bool on) {
    if (auto* button = dynamic_cast<engine::Button*>(node)) button->setBright(on);
}

}  // namespace

PopupParent::PopupParent() { GameManager::sharedGameManager()->session().setIsPopup(true); }

PopupParent::~PopupParent() {
    GameManager* gm = GameManager::sharedGameManager();
    gm->session().setIsPopup(false);
    // Only a paused game goes back to playing; any other status, such as that of an ended level,
    // is left as it is.
    if (gm->session().getGameStatus() == STATUS_PAUSED) gm->session().setGameStatus(STATUS_PLAYING);
}

bool PopupParent::init(engine::Node* owner, const std::string& file, int kind) {
    // Owner and kind are stored first because buildPanel() may read them, as the confirm popup
    // does to pick its question.
    setOwnerScreen(owner);
    setPopupKind(kind);
    if (!Layer::init()) return false;
    loadAndDrawLayer(file);
    // This runs even when the layout failed to load, so every buildPanel() must cope with a null
    // rootLayout. The popup is then empty but still answers the back key.
    buildPanel();
    return init();
}

bool PopupParent::init() {
    if (!Layer::init()) return false;
    setKeyboardEnabled(true);
    if (rootLayout) addChild(rootLayout, 2);
    return true;
}

void PopupParent::onKeyReleased(engine::KeyCode) {
    if (closing) return;
    // Over a finished level (the win and game-over popups) there is nothing to go back to:
    // resuming would let the balls of a won level fall into a game over, or leave a field
    // with no ball and no popup. The back key then does what the popup's "Menu" does.
    if (isOverFinishedLevel()) {
        closeThen([] { GameManager::sharedGameManager()->goMainMenu(); });
        return;
    }
    closeToPlay();
}

void PopupParent::closeToPlay() {
    // closeThen() comes first, so input is already blocked while the count is showing.
    closeThen([this] { onResume(); });
    // Over a level in play, the wait before it goes on is counted down.
    const auto currentSceneId = SceneRoutes::get().currentSceneId;
    // Outside a level in play there is nothing to count down to, and the popup just slides away.
    if (!currentSceneId || currentSceneId() != SCENE_PLAY ||
        !GameManager::sharedGameManager()->session().getIsAtPlayingScene()) {
        return;
    }
    GameManager* gm = GameManager::sharedGameManager();
    const engine::Size visible = gm->getVisibleSize();
    const engine::Vec2 o = gm->getOrigin();
    // The count lasts exactly as long as the close delay, so it ends as onResume() runs. It sits
    // at z 3, above the layout at z 2, and goes away with the popup as its child.
    addChild(
        ReadyCount::create(menu::kCloseDelaySeconds,
                           engine::Vec2(o.x + visible.width * 0.5f, o.y + visible.height * 0.5f),
                           widthFactor()),
        3);
}

bool PopupParent::isOverFinishedLevel() const {
    // The play scene is current, but its level has ended (a win or a loss clears the mark).
    const auto currentSceneId = SceneRoutes::get().currentSceneId;
    return currentSceneId && currentSceneId() == SCENE_PLAY &&
           !GameManager::sharedGameManager()->session().getIsAtPlayingScene();
}

void PopupParent::loadAndDrawLayer(const std::string& file) {
    rootLayout = engine::LayoutLoader::createNode(file);
    if (!rootLayout) return;  // the loader has logged the file and the problem
    placeLayout(rootLayout);
}

void PopupParent::placeLayout(engine::Node* root) {
    GameManager* gm = GameManager::sharedGameManager();
    // The size is set before doLayout() so that the children are arranged for the visible area and
    // not for the size stored in the layout.
    root->setContentSize(gm->getVisibleSize());
    engine::doLayout(root);
    root->setPosition(gm->getOrigin());
}

void PopupParent::setTouchEventForAllButtons(engine::Node* parent, const std::string& name, int tag,
                                             bool) {
    // The unnamed bool parameter has no effect here. A missing child is skipped, which lets one
    // button list serve several layouts.
    engine::Node* child = wireChildButton(
        parent, name, tag, [this](engine::Node* sender, engine::Button::TouchEventType type) {
            touchEventListener(sender, type);
        });
    if (!child) return;
    GameManager* gm = GameManager::sharedGameManager();
    // The switches show the stored setting from the start; later taps update them in
    // touchEventListener().
    if (tag == BTN_TAG_MUSIC) showSwitch(child, gm->getMusicStatus());
    if (tag == BTN_TAG_SOUND) showSwitch(child, gm->getAudioStatus());
}

void PopupParent::touchEventListener(engine::Node* sender, engine::Button::TouchEventType type) {
    if (!sender) return;
    const int tag = sender->getTag();
    if (type != engine::Button::TouchEventType::Ended) return;
    // Checked before the click sound, so a tap during the slide-out is silent as well as without
    // effect.
    if (closing) return;
    GameManager* gm = GameManager::sharedGameManager();
    gm->playEffectAudio(SOUND_BUTTON);

    switch (tag) {
        case BTN_TAG_PLAY:
            gm->goPlay();
            break;
        case BTN_TAG_SCORE:
            gm->goShowLeaderBroad();
            break;
        case BTN_TAG_SHARE:
            gm->goShareFacebook();
            break;
        case BTN_TAG_RESUME:
            closeToPlay();
            // Set again because asking for the menu or a restart clears it; with it set, the next
            // such request asks for confirmation once more.
            if (gm->session().getIsAtPlayingScene()) gm->session().setIsPlaying(true);
            break;
        case BTN_TAG_MUSIC:
            gm->goChangeMusicStatus();
            showSwitch(sender, gm->getMusicStatus());
            break;
        case BTN_TAG_SOUND:
            gm->goChangeAudioStatus();
            showSwitch(sender, gm->getAudioStatus());
            break;
        case BTN_TAG_RATE:
            gm->goRate();
            break;
        case BTN_TAG_THEME:
            gm->goChangeTheme();
            break;
        case BTN_TAG_BACK_TO_MAIN:
        case BTN_TAG_REPLAY:
            // These two tags pass here twice. From the pause popup the playing flag is set, so it
            // is cleared and a confirm popup opens. That popup's yes button carries the same tag,
            // finds the flag cleared and takes one of the direct branches below.
            if (gm->session().getIsPlaying()) {
                // The screen under the popup stays paused: the question's buttons decide.
                gm->session().setIsPlaying(false);
                GameManager::sharedGameManager()->goShowPopup(
                    ownerScreen,
                    tag == BTN_TAG_BACK_TO_MAIN ? POPUP_CONFIRM_MAIN_MENU : POPUP_CONFIRM_RESTART);
                // Removes only this popup, without onResume(), since the owner must not resume
                // under the question.
                closeThen([this] { removeFromParentAndCleanup(true); });
            } else if (tag == BTN_TAG_BACK_TO_MAIN) {
                closeThen([] { GameManager::sharedGameManager()->goMainMenu(); });
            } else {
                closeThen([] { GameManager::sharedGameManager()->goChoiceItem(); });
            }
            break;
        case BTN_TAG_NEXT_LEVEL: {
            // A level from a code has no next one.
            if (gm->session().getModeGame() == MODE_CODE) {
                closeThen([] { GameManager::sharedGameManager()->goMainMenu(); });
                break;
            }
            const int level = gm->session().getLevelPlaying();
            // Level 7 becomes 8 here; above the limit the number stays, and the item choice opens
            // for the same level again.
            if (level <= menu::kLastLevelToRaise) gm->session().setLevelPlaying(level + 1);
            closeThen([] { GameManager::sharedGameManager()->goChoiceItem(); });
            break;
        }
        case BTN_TAG_QUIT:
            engine::App::instance().end();
            if (CommonBase::isIos()) std::exit(0);
            break;
        default:
            break;  // yes / no of the shared popups: the click only
    }
}

void PopupParent::prepareToRemovePopup() {
    // Set before the layout check, so that a popup without a layout also ignores further input.
    closing = true;
    if (!rootLayout) return;
    for (const char* name : kPanelNames) {
        engine::Node* panel = rootLayout->getChildByName(name);
        if (!panel) continue;
        const float s = panel->getScaleX();
        const float width = panel->getContentSize().width;
        // Half the scaled width left of x = 0 hides a panel anchored at its centre: 600 wide at
        // scale 1.28 is 768, so it stops at x = -384 with its right edge on 0.
        const engine::Vec2 to(-(width * s) / 2.0f, panel->getPositionY());
        panel->runAction(engine::EaseElasticIn::create(
            engine::MoveTo::create(menu::kSlideSeconds, to), menu::kSlidePeriod));
    }
}

void PopupParent::onResume() {
    // Removal inside this popup's own action is safe: the node lives until the frame ends.
    removeFromParentAndCleanup(true);
    RunCapture::instance().event(RunFile::Kind::Resumed);
    GameManager::sharedGameManager()->goResume(ownerScreen);
}

void PopupParent::closeThen(std::function<void()> next) {
    prepareToRemovePopup();
    // The delay runs on the popup itself, beside the panels' own slide actions, which is why
    // callers may capture `this` in `next`.
    runAction(engine::Sequence::create({engine::DelayTime::create(menu::kCloseDelaySeconds),
                                        engine::CallFunc::create(std::move(next))}));
}

void PopupParent::slideIn(engine::Node* panel, bool halfWidth) {
    if (!panel) return;
    const engine::Size visible = GameManager::sharedGameManager()->getVisibleSize();
    // The layout position is read before the panel is moved, as it is where the slide ends.
    const engine::Vec2 target = panel->getPosition();
    const float width = panel->getContentSize().width * panel->getScaleX();
    // On a visible width of 768, a panel of scaled width 768 starts at x = 1152 with `halfWidth`
    // and at 1536 without. Half is enough for a centre anchor; a left-anchored panel would be out
    // of view either way.
    panel->setPosition(visible.width + (halfWidth ? width / 2.0f : width), target.y);
    panel->runAction(engine::EaseElasticOut::create(
        engine::MoveTo::create(menu::kSlideSeconds, target), menu::kSlidePeriod));
}

// Only widths are compared, so panels keep their proportions: 1536 visible over 768 design gives
// 2.
float PopupParent::widthFactor() {
    return GameManager::sharedGameManager()->getVisibleSize().width /
           engine::App::instance().getDesignSize().width;
}
