// ChoiceItem: the screen before every level, in both modes, where up to three starting
// power-ups are bought. Eight item buttons ("btn_item_%i") offer the items; three slot
// buttons ("selecting/btn_%i") hold the chosen ones and give them back when touched. The
// choice goes to the game state's first-item list at once; the gold is paid by the scene
// base's play button (goldToPay is the total of the slots not paid yet). Opening the screen
// starts from three empty slots, except that items paid for this level and never applied
// (the level was left before its first touch) come back into the first slots, taken.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "powerups/ItemKinds.h"
#include "screens/SceneParent.h"

class ChoiceItem : public SceneParent {
public:
    static constexpr const char* kLayoutFile = "ChoiceItemScene.csb";
    static constexpr int kSlots = 3;
    // The refusal pulse on the cost label: its action tag, size and half time (seconds).
    static constexpr int kPulseTag = 9999;
    static constexpr double kPulseScale = 1.3;
    static constexpr float kPulseSeconds = 0.3f;

    struct Offer {
        int kind;
        int price;
        const char* picture;  // the atlas frame shown in a slot
    };
    // The eight items on sale; the index is the item button's index and tag.
    static const std::array<Offer, powerups::ITEM_OFFER_SLOTS>& offers();

    static engine::Scene* createScene();
    static ChoiceItem* create();

    bool init() override;
    void onKeyReleased(engine::KeyCode key) override;
    // The play button also records the chosen items as paid (see GameSession::PaidItems).
    void touchEventListener(engine::Node* sender, engine::Button::TouchEventType type) override;

    void moreMethod();
    void setTouchEventListenerForButtonChoiceItem(engine::Node* sender,
                                                  engine::Button::TouchEventType type);
    void setTouchEventListenerForButtonRemoveItemChoiced(engine::Node* sender,
                                                         engine::Button::TouchEventType type);
    void choicingItem(engine::Node* itemButton);
    // Puts the item of button `index` into the first empty slot when the total stays
    // within the gold; false otherwise (gold is only compared here, never taken).
    bool setChoice(int index);
    void removeItem(engine::Node* slotButton);
    void updateItemChoiced();
    void changeSpriteForButton(const std::string& frameName, engine::Node* slotButton);
    // Not enough gold or no free slot: the cost label pulses once.
    void ThieuGold();

    const std::array<int, kSlots>& getChosenKinds() const { return chosenKinds; }

private:
    // Fills the first slots with the game state's paid items (this level's), taken.
    void takeOverPaidItems();
    // Writes the paid slots back to the game state.
    void recordPaidItems();

    std::array<int, kSlots> chosenKinds{};
    std::array<int, kSlots> slotPrices{};
    // The slot's item was paid for on an earlier attempt of this level.
    std::array<bool, kSlots> slotPaid{};
    std::vector<engine::Button*> slotButtons;
    engine::Label* costLabel = nullptr;
};
