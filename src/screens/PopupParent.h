// PopupParent: the base of every popup. Builds the popup's root from a layout file, wires
// named buttons to one tag handler, slides its panels out when it closes and hands control
// back to the screen that opened it. The game state's popup flag is set while one exists.
#pragma once

#include <string>

#include "engine/Scene.h"
#include "engine/Widgets.h"

class PopupParent : public engine::Layer {
public:
    PopupParent();
    ~PopupParent() override;

    bool init() override;
    void onKeyReleased(engine::KeyCode key) override;

    virtual void loadAndDrawLayer(const std::string& file);
    virtual void setTouchEventForAllButtons(engine::Node* parent, const std::string& name, int tag,
                                            bool flag);
    virtual void touchEventListener(engine::Node* sender, engine::Button::TouchEventType type);

    void prepareToRemovePopup();
    void onResume();

    engine::Node* getOwnerScreen() const { return ownerScreen; }
    void setOwnerScreen(engine::Node* n) { ownerScreen = n; }
    int getPopupKind() const { return popupKind; }
    void setPopupKind(int k) { popupKind = k; }

protected:
    engine::Node* ownerScreen = nullptr;
    engine::Node* rootLayout = nullptr;
    int popupKind = 0;
};
