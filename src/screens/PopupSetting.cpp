/*
 * Shows the stored speed, aim and reduce-motion choices on the settings panel and writes each
 * change back at the touch that makes it. buildPanel reads the progress once to set the label, the
 * words, the switches and the speed buttons' visibility, then attaches the handlers. From then on
 * moreTouchEventListener keeps speed and aim in step on screen and in the progress, while the
 * reduce-motion switch has a handler of its own and keeps its value in CommonStorage. Children are
 * found by name, and one that the layout lacks is skipped.
 */
#include "screens/PopupSetting.h"

#include "engine/core/CreateInit.h"
#include "engine/core/Texts.h"
#include "game/CommonStorage.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/SoundNames.h"
#include "screens/ButtonTags.h"
#include "screens/ButtonWiring.h"

namespace {

constexpr const char* kSpeedLabel = "BitmapFontLabel_1_1_0";
constexpr const char* kSpeedUp = "btn_level_up";
constexpr const char* kSpeedDown = "btn_level_down";
constexpr const char* kAim = "btn_aim";
constexpr const char* kReduceMotion = "btn_reduce_motion";
constexpr const char* kSpeedWords = "speed_words";
constexpr const char* kAimWords = "aim_words";

// What each ball speed means, beside its number.
const char* speedWords(int level) {
    switch (level) {
        case SPEED_SLOW:
            return "slow: three quarters";
        case SPEED_MEDIUM:
            return "normal";
        case SPEED_HIGH:
            return "fast: a quarter faster";
        case SPEED_SUPER:
            return "very fast: half again";
        default:
            return "";
    }
}

// A null parent or an unknown name does nothing, so callers need no check of their own;
// moreTouchEventListener may pass a null panel.
void showChild(engine::Node* parent, const char* name, bool visible) {
    if (!parent) return;
    if (engine::Node* n = parent->getChildByName(name)) n->setVisible(visible);
}

}  // namespace

PopupSetting* PopupSetting::create(engine::Node* owner, const std::string& file, int kind) {
    return engine::createInit<PopupSetting>(owner, file, kind);
}

bool PopupSetting::init(engine::Node* owner, const std::string& file, int kind) {
    if (!PopupParent::init(owner, file, kind)) return false;
    // Reached only when the base set-up succeeded, so a popup that failed to build asks for no
    // advertisement.
    GameManager::sharedGameManager()->goShowAdmobPopup();
    return true;
}

void PopupSetting::buildPanel() {
    if (!rootLayout) return;
    engine::Node* panel = rootLayout->getChildByName("parent");
    if (!panel) return;
    panel->setScale(widthFactor());
    slideIn(panel, true);

    setTouchEventForAllButtons(panel, "btn_backtomain", BTN_TAG_RESUME, false);
    setTouchEventForAllButtons(panel, "btn_sound", BTN_TAG_SOUND, false);
    setTouchEventForAllButtons(panel, "btn_music", BTN_TAG_MUSIC, false);

    GameManager* gm = GameManager::sharedGameManager();
    // Kept in a field because moreTouchEventListener rewrites the number later. It is null when
    // the child is missing or is no label, so each use checks it.
    speedLabel = dynamic_cast<engine::Label*>(panel->getChildByName(kSpeedLabel));
    if (speedLabel) speedLabel->setString(std::to_string(gm->progress().getSpeedLevel()));
    showSpeedWords(panel, gm->progress().getSpeedLevel());
    showAimWords(panel, gm->progress().getAimOn());

    const std::pair<const char*, int> speedButtons[] = {
        {kSpeedUp, BTN_TAG_SPEED_UP}, {kSpeedDown, BTN_TAG_SPEED_DOWN}, {kAim, BTN_TAG_AIM}};
    // The three buttons share one handler, which tells them apart by tag alone; a button without
    // its tag would click and change nothing.
    for (const auto& [name, tag] : speedButtons) {
        auto* button = dynamic_cast<engine::Button*>(panel->getChildByName(name));
        if (!button) continue;
        button->setTag(tag);
        button->addTouchEventListener(
            [this](engine::Node* sender, engine::Button::TouchEventType type) {
                moreTouchEventListener(sender, type);
            });
    }

    // The aim switch is bright while aim is on, as the sound and music switches are.
    if (auto* aim = dynamic_cast<engine::Button*>(panel->getChildByName(kAim))) {
        aim->setBright(gm->progress().getAimOn());
    }

    // At either end of the range one button starts hidden. moreTouchEventListener does no range
    // check, so it depends on this: at level 4 a visible raise button would store 5.
    if (gm->progress().getSpeedLevel() == SPEED_SLOW) showChild(panel, kSpeedDown, false);
    if (gm->progress().getSpeedLevel() == SPEED_SUPER) showChild(panel, kSpeedUp, false);
    wireReduceMotion(panel);
}

// The reduce-motion switch: bright (ticked) while shakes are off; stored at each touch.
void PopupSetting::wireReduceMotion(engine::Node* panel) {
    auto* store = CommonStorage::shareCommonStorage();
    engine::Node* node =
        wireChildButton(panel, kReduceMotion, BTN_TAG_REDUCE_MOTION,
                        [this, store](engine::Node* sender, engine::Button::TouchEventType type) {
                            // Touches that end while the popup is closing change nothing and make
                            // no sound.
                            if (type != engine::Button::TouchEventType::Ended || closing) return;
                            GameManager::sharedGameManager()->playEffectAudio(SOUND_BUTTON);
                            // A stored 0 turns into 1 and any other value into 0. The same flag
                            // sets the brightness, so the picture matches what was just stored.
                            const bool reduce = store->getIntegerByKey(KEY_REDUCE_MOTION) == 0;
                            store->setIntegerByKey(KEY_REDUCE_MOTION, reduce ? 1 : 0);
                            if (auto* b = dynamic_cast<engine::Button*>(sender))
                                b->setBright(reduce);
                        });
    if (auto* button = dynamic_cast<engine::Button*>(node))
        button->setBright(store->getIntegerByKey(KEY_REDUCE_MOTION) != 0);
}

void PopupSetting::moreTouchEventListener(engine::Node* sender,
                                          engine::Button::TouchEventType type) {
    if (!sender || type != engine::Button::TouchEventType::Ended) return;
    GameManager* gm = GameManager::sharedGameManager();
    gm->playEffectAudio(SOUND_BUTTON);
    engine::Node* panel = rootLayout ? rootLayout->getChildByName("parent") : nullptr;
    const int v = gm->progress().getSpeedLevel();
    int next = v;

    // Aim is read back after the change, so the brightness and the words show what the progress
    // now holds. The early return keeps the speed code below from running.
    if (sender->getTag() == BTN_TAG_AIM) {
        gm->progress().setAimOn(!gm->progress().getAimOn());
        if (auto* aim = dynamic_cast<engine::Button*>(sender))
            aim->setBright(gm->progress().getAimOn());
        showAimWords(panel, gm->progress().getAimOn());
        return;
    }
    // The button that would leave 1..4 is hidden, so the range holds by itself.
    if (sender->getTag() == BTN_TAG_SPEED_UP) {
        // The choice uses the level before the change. From 1 or 2 the new level is 2 or 3, so
        // both buttons show, which also brings back the lower button hidden at 1. From 3 the new
        // level is 4 and the raise button goes.
        if (v <= SPEED_MEDIUM) {
            showChild(panel, kSpeedUp, true);
            showChild(panel, kSpeedDown, true);
        } else {
            showChild(panel, kSpeedUp, false);
        }
        next = v + 1;
    } else if (sender->getTag() == BTN_TAG_SPEED_DOWN) {
        // The mirror case: from 4 or 3 the new level is 3 or 2 and both buttons show; from 2 it is
        // 1 and the lower button goes.
        if (v > SPEED_MEDIUM) {
            showChild(panel, kSpeedUp, true);
            showChild(panel, kSpeedDown, true);
        } else {
            showChild(panel, kSpeedDown, false);
        }
        next = v - 1;
    } else {
        // Any other tag has made its click by now but stores nothing.
        return;
    }
    gm->progress().setSpeedLevel(next);
    if (speedLabel) speedLabel->setString(std::to_string(next));
    showSpeedWords(panel, next);
}

void PopupSetting::showSpeedWords(engine::Node* panel, int level) {
    auto* words =
        panel ? dynamic_cast<engine::Label*>(panel->getChildByName(kSpeedWords)) : nullptr;
    if (words) words->setString(engine::tr(speedWords(level)));
}

void PopupSetting::showAimWords(engine::Node* panel, bool on) {
    auto* words = panel ? dynamic_cast<engine::Label*>(panel->getChildByName(kAimWords)) : nullptr;
    if (words)
        words->setString(engine::tr(on ? "on: the paddle steers" : "off: the paddle mirrors"));
}
