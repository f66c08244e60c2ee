// SceneParent: the base of the full-screen screens (main menu, play field, item choice,
// level map). Builds the screen's root from a layout file sized to the visible area,
// wires the shared table of named buttons to one tag handler, carries the gold cost of
// starting a level and refreshes a gold label on demand.
#pragma once

#include <string>

#include "engine/Scene.h"
#include "engine/Widgets.h"

class SceneParent : public engine::Layer {
public:
    SceneParent() = default;
    ~SceneParent() override = default;

    // Subclasses call this after loading their layout: adds rootLayout at z 2, enables keys.
    bool init() override;

    virtual void loadAndDrawLayer(const std::string& file);
    virtual void setTouchEventForAllButtons(engine::Node* parent, const std::string& name, int tag,
                                            bool uniform);
    virtual void touchEventListener(engine::Node* sender, engine::Button::TouchEventType type);

    void updateGoldText();

    engine::Node* getRootLayout() const { return rootLayout; }
    int getGoldToPay() const { return goldToPay; }
    void setGoldToPay(int g) { goldToPay = g; }
    engine::Label* getGoldLabel() const { return goldLabel; }

protected:
    engine::Node* rootLayout = nullptr;
    int goldToPay = 0;
    engine::Label* goldLabel = nullptr;
};
