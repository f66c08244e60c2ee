/*
 * Lets the player buy starting items for the coming level, keeping three parallel arrays (kind,
 * price and paid flag) in step for each slot. A touch on an item button goes through choicingItem
 * and setChoice into the first empty slot; a touch on a filled slot goes through removeItem, which
 * empties it. A change either way ends in updateItemChoiced, which copies the choice to the
 * session, redraws the slots and sets goldToPay. The play button marks the filled slots as paid
 * before the base class handles the touch, and the session's paid record lets a later opening
 * restore or refund them.
 */
#include "screens/ChoiceItem.h"

#include <cstdio>

#include "engine/core/Action.h"
#include "engine/core/CreateInit.h"
#include "engine/core/Texts.h"
#include "engine/render/Sprite.h"
#include "engine/render/Widgets.h"
#include "game/FrameNames.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/SoundNames.h"
#include "powerups/ItemKinds.h"
#include "screens/ButtonTags.h"
#include "screens/MenuTheme.h"

namespace {

std::string itemButtonName(int index) { return "btn_item_" + std::to_string(index); }

// Works on the direct children only; the node itself stays visible, so an empty slot still shows
// its own button picture.
void showChildren(engine::Node* node, bool visible) {
    for (engine::Node* child : node->getChildren()) child->setVisible(visible);
}

// Available (enabled, bright, children shown) or taken / empty.
void setAvailable(engine::Node* node, bool available) {
    if (!node) return;
    if (auto* button = dynamic_cast<engine::Button*>(node)) {
        button->setEnabled(available);
        button->setBright(available);
    }
    showChildren(node, available);
}

}  // namespace

// The table is built on the first call and kept for the life of the program, so the references
// handed out stay valid.
const std::array<ChoiceItem::Offer, powerups::ITEM_OFFER_SLOTS>& ChoiceItem::offers() {
    // The kinds on sale come from the item kinds' table, each at its button's index.
    static const std::array<Offer, powerups::ITEM_OFFER_SLOTS> table = [] {
        std::array<Offer, powerups::ITEM_OFFER_SLOTS> onSale{};
        for (const powerups::ItemKindRow& row : powerups::itemKindRows()) {
            // Rows whose offerIndex is negative or past the last button are not on sale. The check
            // also keeps the write below inside the array.
            if (row.offerIndex < 0 || row.offerIndex >= static_cast<int>(onSale.size())) continue;
            onSale[row.offerIndex] = {row.kind, row.offerPrice, row.offerPicture};
        }
        return onSale;
    }();
    return table;
}

engine::Scene* ChoiceItem::createScene() {
    ChoiceItem* layer = create();
    if (!layer) return nullptr;
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(layer);
    return scene;
}

ChoiceItem* ChoiceItem::create() { return engine::createInit<ChoiceItem>(); }

// The layout is loaded before moreMethod, which looks up its children by name. The base class's
// own init comes last, once the labels and slots are in place.
bool ChoiceItem::init() {
    if (!Layer::init()) return false;
    loadAndDrawLayer(kLayoutFile);
    moreMethod();
    if (!SceneParent::init()) return false;
    GameManager::sharedGameManager()->goHideAdmobBaner();
    return true;
}

// The key is not looked at: whichever key release arrives here leads to the main menu.
void ChoiceItem::onKeyReleased(engine::KeyCode) { GameManager::sharedGameManager()->goMainMenu(); }

// Starts from empty slots, settles the paid items of another level, wires the buttons, then brings
// back this level's paid items. The refund must come before the gold label is written, or the
// label would show the amount without the returned coins.
void ChoiceItem::moreMethod() {
    chosenKinds.fill(ITEM_NONE);
    slotPrices.fill(0);
    slotPaid.fill(false);
    GameManager* gm = GameManager::sharedGameManager();
    // Items paid for another level or mode are owed back before the gold is shown.
    const GameSession::PaidItems& paid = gm->session().getPaidItems();
    if (!paid.kinds.empty() && (paid.level != gm->session().getLevelPlaying() ||
                                paid.mode != gm->session().getModeGame())) {
        gm->refundPaidItems();
    }
    if (!rootLayout) {
        // Without a layout the choice is still restored and passed to the session; the helpers
        // called here skip the missing buttons and label.
        takeOverPaidItems();
        updateItemChoiced();
        return;
    }
    MenuTheme::apply(rootLayout->getChildByName("choice_bg"), FrameNames::kChoiceBackgroundTheme2);

    // The gold, refreshed by the coin popup.
    if (engine::Node* coin = rootLayout->getChildByName("btn_coin")) {
        if (auto* label = dynamic_cast<engine::Label*>(coin->getChildByName("text_coin"))) {
            label->setString(std::to_string(gm->progress().getGold()));
            goldLabel = label;
        }
    }
    // The level, as it is when the screen opens.
    if (auto* level = dynamic_cast<engine::Label*>(rootLayout->getChildByName("text_level"))) {
        // A level from a code has no number.
        char text[64];
        // The translated text must keep exactly one integer conversion, since snprintf reads one
        // int argument. A text longer than 63 bytes is cut, not overrun.
        std::snprintf(text, sizeof text, engine::tr("Level %i").c_str(),
                      gm->session().getLevelPlaying());
        level->setString(gm->session().getModeGame() == MODE_CODE ? engine::tr("Shared level")
                                                                  : std::string(text));
    }
    // The slots and the cost label.
    if (engine::Node* selecting = rootLayout->getChildByName("selecting")) {
        for (int i = 0; i < kSlots; ++i) {
            auto* slot = dynamic_cast<engine::Button*>(
                selecting->getChildByName("btn_" + std::to_string(i)));
            // Stopping at the first missing button keeps slotButtons without gaps, so its position
            // i, the button's tag and the index into the slot arrays are the same number.
            if (!slot) break;
            slot->setTag(i);
            slot->addTouchEventListener(
                [this](engine::Node* sender, engine::Button::TouchEventType type) {
                    setTouchEventListenerForButtonRemoveItemChoiced(sender, type);
                });
            slotButtons.push_back(slot);
        }
        costLabel = dynamic_cast<engine::Label*>(selecting->getChildByName("text_cost"));
    }
    // The item buttons; those beyond the offer have no item and stay unwired.
    for (int i = 0; i < static_cast<int>(offers().size()); ++i) {
        auto* item = dynamic_cast<engine::Button*>(rootLayout->getChildByName(itemButtonName(i)));
        if (!item) break;
        item->setTag(i);
        item->addTouchEventListener(
            [this](engine::Node* sender, engine::Button::TouchEventType type) {
                setTouchEventListenerForButtonChoiceItem(sender, type);
            });
    }
    // Items already paid for this level fill the first slots, taken; the slots and the
    // cost show the choice.
    takeOverPaidItems();
    updateItemChoiced();
}

// Walks the paid list and the slots with separate counters: slot moves on only when a paid kind is
// found on offer. With the paid kinds A, X, B and X not on sale, A goes into slot 0 and B into
// slot 1. The caller must have emptied the slots first and must call updateItemChoiced afterwards
// to show the result.
void ChoiceItem::takeOverPaidItems() {
    const GameSession::PaidItems& paid = GameManager::sharedGameManager()->session().getPaidItems();
    int slot = 0;
    for (size_t k = 0; k < paid.kinds.size() && slot < kSlots; ++k) {
        for (int index = 0; index < static_cast<int>(offers().size()); ++index) {
            if (offers()[index].kind != paid.kinds[k]) continue;
            chosenKinds[slot] = paid.kinds[k];
            // A paid kind with no matching price counts as 0, so giving it back returns no coins.
            slotPrices[slot] = k < paid.prices.size() ? paid.prices[k] : 0;
            slotPaid[slot] = true;
            ++slot;
            // The item's own button is switched off as if it had just been touched, so the same
            // item cannot be taken again.
            if (rootLayout) setAvailable(rootLayout->getChildByName(itemButtonName(index)), false);
            break;
        }
    }
}

// Replaces the whole record with what the slots hold now, under the current level and mode. Unpaid
// and empty slots are left out, so with only slots 0 and 2 paid the record has two entries; with
// none paid it is empty.
void ChoiceItem::recordPaidItems() {
    GameManager* gm = GameManager::sharedGameManager();
    GameSession::PaidItems paid;
    paid.level = gm->session().getLevelPlaying();
    paid.mode = gm->session().getModeGame();
    for (int i = 0; i < kSlots; ++i) {
        if (!slotPaid[i]) continue;
        paid.kinds.push_back(chosenKinds[i]);
        paid.prices.push_back(slotPrices[i]);
    }
    gm->session().setPaidItems(paid);
}

// The affordability test uses goldToPay as last set by updateItemChoiced. That value is left alone
// here although the slots become paid: recomputing it now would give 0 before the base class has
// taken the gold.
void ChoiceItem::touchEventListener(engine::Node* sender, engine::Button::TouchEventType type) {
    // The play button pays for every chosen item: from then on they are owed to the player
    // until the field applies them, whatever happens to the play scene before that.
    const bool pays = sender && sender->getTag() == BTN_TAG_PLAY &&
                      type == engine::Button::TouchEventType::Ended &&
                      goldToPay <= GameManager::sharedGameManager()->progress().getGold();
    if (pays) {
        // Slots paid earlier stay paid, because they still hold a kind; empty slots get false.
        for (int i = 0; i < kSlots; ++i) slotPaid[i] = chosenKinds[i] != ITEM_NONE;
        recordPaidItems();
    }
    SceneParent::touchEventListener(sender, type);
}

void ChoiceItem::setTouchEventListenerForButtonChoiceItem(engine::Node* sender,
                                                          engine::Button::TouchEventType type) {
    if (!sender || type != engine::Button::TouchEventType::Ended) return;
    GameManager::sharedGameManager()->playEffectAudio(SOUND_BUTTON);
    choicingItem(sender);
}

void ChoiceItem::setTouchEventListenerForButtonRemoveItemChoiced(
    engine::Node* sender, engine::Button::TouchEventType type) {
    if (!sender || type != engine::Button::TouchEventType::Ended) return;
    GameManager::sharedGameManager()->playEffectAudio(SOUND_BUTTON);
    removeItem(sender);
}

// A false from setChoice covers a full set of slots, too little gold and a tag outside the offer;
// each ends in the same pulse.
void ChoiceItem::choicingItem(engine::Node* itemButton) {
    if (!itemButton) return;
    if (setChoice(itemButton->getTag())) {
        // The same item cannot be chosen twice.
        setAvailable(itemButton, false);
        updateItemChoiced();
    } else {
        ThieuGold();
    }
}

// Checks everything before it writes, so a refusal leaves the slots as they were. With 100 gold, a
// paid item of 30 in slot 0 and an unpaid one of 40 in slot 1, an offer of 60 gives 60 + 40 = 100
// and is accepted; an offer of 61 is refused.
bool ChoiceItem::setChoice(int index) {
    if (index < 0 || index >= static_cast<int>(offers().size())) return false;
    int slot = -1;
    for (int i = 0; i < kSlots; ++i) {
        if (chosenKinds[i] == ITEM_NONE) {
            slot = i;
            break;
        }
    }
    if (slot < 0) return false;
    const Offer& offer = offers()[index];
    // Items paid already have left the gold: only the rest is still to pay.
    int total = offer.price;
    for (int i = 0; i < kSlots; ++i) {
        if (i != slot && !slotPaid[i]) total += slotPrices[i];
    }
    // A total equal to the gold is allowed.
    if (total > GameManager::sharedGameManager()->progress().getGold()) return false;
    chosenKinds[slot] = offer.kind;
    slotPrices[slot] = offer.price;
    return true;
}

// Empties one slot without shifting the others, so a later choice fills the gap first. The offer
// index is looked up before the kind is cleared, because it names the item button to switch on
// again.
void ChoiceItem::removeItem(engine::Node* slotButton) {
    if (!slotButton) return;
    const int i = slotButton->getTag();
    if (i < 0 || i >= kSlots || chosenKinds[i] == ITEM_NONE) return;
    int index = -1;
    for (int k = 0; k < static_cast<int>(offers().size()); ++k) {
        if (offers()[k].kind == chosenKinds[i]) index = k;
    }
    if (slotPaid[i]) {
        // An item paid for and given back: its coins come back at once.
        GameManager* gm = GameManager::sharedGameManager();
        // Must run before the price is zeroed below. With 50 gold and a paid price of 30 the
        // player has 80 again, and the cleared flag drops the item from the record so it is not
        // refunded a second time.
        gm->progress().setGold(gm->progress().getGold() + slotPrices[i]);
        slotPaid[i] = false;
        updateGoldText();
    }
    slotPrices[i] = 0;
    chosenKinds[i] = ITEM_NONE;
    recordPaidItems();
    if (index >= 0 && rootLayout)
        setAvailable(rootLayout->getChildByName(itemButtonName(index)), true);
    updateItemChoiced();
}

// Brings the session, the slot buttons, the cost label and goldToPay in line with the arrays, so
// it has to follow every change to them except the marking done by the play button. The session
// gets all the slots in order, empty ones as ITEM_NONE.
void ChoiceItem::updateItemChoiced() {
    GameManager::sharedGameManager()->session().setFirstitem(
        std::vector<int>(chosenKinds.begin(), chosenKinds.end()));
    for (int i = 0; i < kSlots && i < static_cast<int>(slotButtons.size()); ++i) {
        engine::Button* slot = slotButtons[i];
        if (chosenKinds[i] == ITEM_NONE) {
            setAvailable(slot, false);
            continue;
        }
        for (const Offer& offer : offers()) {
            if (offer.kind == chosenKinds[i]) changeSpriteForButton(offer.picture, slot);
        }
        setAvailable(slot, true);
    }
    // Paid slots are left out: prices 30 (paid), 20 and 0 give a cost of 20. The sum covers all
    // slots even when the layout has fewer buttons.
    int sum = 0;
    for (int i = 0; i < kSlots; ++i) {
        if (!slotPaid[i]) sum += slotPrices[i];
    }
    if (costLabel) costLabel->setString("m: " + std::to_string(sum));
    goldToPay = sum;
}

// An unknown frame name or a slot without an "item" sprite leaves the picture as it was.
void ChoiceItem::changeSpriteForButton(const std::string& frameName, engine::Node* slotButton) {
    if (!slotButton) return;
    const engine::SpriteFrame* frame =
        engine::SpriteFrameCache::instance().getSpriteFrameByName(frameName);
    if (!frame) return;
    if (auto* picture = dynamic_cast<engine::Sprite*>(slotButton->getChildByName("item"))) {
        // Read before the new frame is set, because setting the texture rectangle can change the
        // content size.
        const engine::Size laidOut = picture->getContentSize();
        picture->setTexture(frame->texture.get());
        picture->setTextureRect(frame->rect);
        // A stretched image keeps the size its layout gave it.
        if (dynamic_cast<engine::ImageView*>(picture)) picture->setContentSize(laidOut);
    }
}

// Grows the label to 1.3 times its scale in 0.3 seconds and back in another 0.3. A running pulse
// blocks a new one: started at the peak, a second pulse would take 1.3 as the resting scale and
// leave the label enlarged.
void ChoiceItem::ThieuGold() {
    if (!costLabel || costLabel->getActionByTag(kPulseTag)) return;
    const float sx = costLabel->getScaleX();
    const float sy = costLabel->getScaleY();
    auto* pulse = engine::Sequence::create(
        {engine::ScaleTo::create(kPulseSeconds, static_cast<float>(sx * kPulseScale),
                                 static_cast<float>(sy * kPulseScale)),
         engine::ScaleTo::create(kPulseSeconds, sx, sy)});
    pulse->setTag(kPulseTag);
    costLabel->runAction(pulse);
}
