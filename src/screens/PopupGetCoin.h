// PopupGetCoin: the free-coin offer. "btn_free_coin" shows a full-screen advertisement and
// grants 80 gold, once per run and only while the last connectivity probe found the device
// online; "btn_resume" closes. After a grant the gold label of the screen under the popup
// is refreshed.
#pragma once

#include <string>

#include "screens/PopupParent.h"

class PopupGetCoin : public PopupParent {
public:
    static constexpr int kFreeCoins = 80;

    static PopupGetCoin* create(engine::Node* owner, const std::string& file, int kind);

protected:
    void buildPanel() override;

public:
    // Gives `name` under `parent` the tag and this popup's own handler (no scaling).
    void setTouchForButton(engine::Node* parent, const std::string& name, int tag);
    void moreTouchEventListener(engine::Node* sender, engine::Button::TouchEventType type);
};
