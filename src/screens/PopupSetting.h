// PopupSetting: the settings popup. A close button, the sound and music switches (the
// popup base's tags 9 and 8), the aim switch (tag 23) and the ball-speed level 1..4 with a
// raise and a lower button; the speed and aim are stored at each touch. Every opening asks
// for a full-screen advertisement.
#pragma once

#include <string>

#include "screens/PopupParent.h"

class PopupSetting : public PopupParent {
public:
    static PopupSetting* create(engine::Node* owner, const std::string& file, int kind);
    static PopupSetting* create();

    bool init() override;
    void moreMethod();
    // The speed buttons' and the aim switch's handler (tags 19, 20 and 23); touch-ended only.
    void moreTouchEventListener(engine::Node* sender, engine::Button::TouchEventType type);

private:
    static std::string layoutFile;  // handed from create(owner, file, kind) to init()
    engine::Label* speedLabel = nullptr;
};
