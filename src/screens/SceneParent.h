// SceneParent: the base of the full-screen screens (main menu, play field, item choice,
// level map). Builds the screen's root from a layout file sized to the visible area,
// wires the shared table of named buttons to one tag handler, carries the gold cost of
// starting a level and refreshes a gold label on demand.
//
// Subclass pattern (see docs/screen-template.md): Layer::init(), loadAndDrawLayer(file),
// the screen's own wiring, then SceneParent::init(), which adds rootLayout at z 2 and
// enables the back key. The screen lives until the next scene replaces it.
#pragma once

#include <string>

#include "engine/core/Scene.h"
#include "engine/render/Widgets.h"

class SceneParent : public engine::Layer {
public:
    SceneParent() = default;
    ~SceneParent() override = default;

    // Subclasses call this after loading their layout: adds rootLayout at z 2, enables keys.
    bool init() override;

    // Builds rootLayout from `file` (sized to the visible area, placed at the visible
    // origin, named "parent_loader") and wires the shared button table. Does not add it.
    virtual void loadAndDrawLayer(const std::string& file);
    // Finds the direct child `name` of `parent`; when present gives it `tag`, this screen's
    // touchEventListener, and the width factor as scale (x and y) or the width and height
    // factors (uniform false). A missing child is skipped.
    virtual void setTouchEventForAllButtons(engine::Node* parent, const std::string& name, int tag,
                                            bool uniform);
    // The shared handler: acts on touch-ended only, clicks, then dispatches on the tag.
    virtual void touchEventListener(engine::Node* sender, engine::Button::TouchEventType type);

    // Shows the gold on goldLabel, when the screen has one.
    void updateGoldText();

    // The back key on the play field: pauses the field and marks the level as not being
    // played, exactly as the pause popup's back-to-main button does, then asks "back to
    // main ?". So "yes" leaves at once and "no" resumes what was paused.
    void pauseAndAskBackToMain();

    engine::Node* getRootLayout() const { return rootLayout; }
    int getGoldToPay() const { return goldToPay; }
    void setGoldToPay(int g) { goldToPay = g; }
    engine::Label* getGoldLabel() const { return goldLabel; }

protected:
    engine::Node* rootLayout = nullptr;
    int goldToPay = 0;
    engine::Label* goldLabel = nullptr;
};
