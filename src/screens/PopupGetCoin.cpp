/*
 * Offers gold for an advertisement through a handler of its own, kept apart from the popup base's
 * handler. buildPanel() decides once whether the offer is open; a tap then shows the
 * advertisement, records it, adds the gold, disables the button and refreshes the owner's gold
 * label. Closing still runs through the base.
 */
#include "screens/PopupGetCoin.h"

#include "engine/core/CreateInit.h"
#include "game/CommonInternet.h"
#include "game/GameManager.h"
#include "game/SoundNames.h"
#include "screens/ButtonTags.h"
#include "screens/ButtonWiring.h"
#include "screens/SceneParent.h"

namespace {

constexpr const char* kFreeCoinButton = "btn_free_coin";

void switchOff(engine::Node* node) {
    if (auto* button = dynamic_cast<engine::Button*>(node)) {
        button->setBright(false);
        button->setEnabled(false);
    }
}

}  // namespace

PopupGetCoin* PopupGetCoin::create(engine::Node* owner, const std::string& file, int kind) {
    return engine::createInit<PopupGetCoin>(owner, file, kind);
}

void PopupGetCoin::buildPanel() {
    if (!rootLayout) return;
    engine::Node* panel = rootLayout->getChildByName("parent");
    if (!panel) return;
    panel->setScale(widthFactor());
    slideIn(panel, true);

    // Both buttons carry the same tag but go to different handlers: here it means the grant, while
    // on "btn_resume" the base reads it as close.
    setTouchForButton(panel, kFreeCoinButton, BTN_TAG_RESUME);
    setTouchEventForAllButtons(panel, "btn_resume", BTN_TAG_RESUME, false);

    // Connectivity is read only while the panel is built, so a later change does not switch the
    // button on or off in an open popup.
    const bool online = CommonInternet::sharedCommonInternet()->getIsConnectAviable();
    engine::Node* freeCoin = panel->getChildByName(kFreeCoinButton);
    if (freeCoin && (!GameManager::sharedGameManager()->progress().canWatchAds() || !online)) {
        switchOff(freeCoin);
    }
}

void PopupGetCoin::setTouchForButton(engine::Node* parent, const std::string& name, int tag) {
    wireChildButton(parent, name, tag,
                    [this](engine::Node* sender, engine::Button::TouchEventType type) {
                        moreTouchEventListener(sender, type);
                    });
}

void PopupGetCoin::moreTouchEventListener(engine::Node* sender,
                                          engine::Button::TouchEventType type) {
    if (!sender || type != engine::Button::TouchEventType::Ended) return;
    GameManager* gm = GameManager::sharedGameManager();
    gm->playEffectAudio(SOUND_BUTTON);
    if (sender->getTag() == BTN_TAG_RESUME) {
        gm->goShowAdmobPopup();
        gm->progress().adsWatched();
        engine::Node* panel = rootLayout ? rootLayout->getChildByName("parent") : nullptr;
        // The grant depends on finding the button, which is then disabled so that one popup pays
        // once: 150 gold becomes 230.
        if (engine::Node* freeCoin = panel ? panel->getChildByName(kFreeCoinButton) : nullptr) {
            // The gold is granted whether or not the advertisement was watched to the end.
            gm->progress().setGold(gm->progress().getGold() + kFreeCoins);
            switchOff(freeCoin);
        }
    }
    // An owner that is not a SceneParent, or is null, is skipped.
    if (auto* screen = dynamic_cast<SceneParent*>(ownerScreen)) screen->updateGoldText();
}
