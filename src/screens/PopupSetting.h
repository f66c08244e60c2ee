// PopupSetting: the settings popup. A close button, the sound and music switches (the
// popup base's tags 9 and 8), the aim switch (tag 23), the ball-speed level 1..4 with a
// raise and a lower button, and a reduce-motion switch; the speed and the switches are
// stored at each touch. Every opening asks for a full-screen advertisement.
#pragma once

#include <string>

#include "screens/PopupParent.h"

class PopupSetting : public PopupParent {
public:
    static PopupSetting* create(engine::Node* owner, const std::string& file, int kind);

    // The base's creation, then the popup's banner shows.
    bool init(engine::Node* owner, const std::string& file, int kind);
    using PopupParent::init;

protected:
    void buildPanel() override;

public:
    // The speed buttons' and the aim switch's handler (tags 19, 20 and 23); touch-ended only.
    void moreTouchEventListener(engine::Node* sender, engine::Button::TouchEventType type);
    // The reduce-motion switch (stored under KEY_REDUCE_MOTION, 1 = no screen shakes).
    void wireReduceMotion(engine::Node* panel);

private:
    // The few words beside the ball speed's number and under the aim switch.
    static void showSpeedWords(engine::Node* panel, int level);
    static void showAimWords(engine::Node* panel, bool on);
    engine::Label* speedLabel = nullptr;
};
