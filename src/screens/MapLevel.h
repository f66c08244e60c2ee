// MapLevel: the classic mode's level select. A map six screens high that the player drags
// up and down, one button per level ("btn_level_%i", k = 0.. stands for level k + 1), open
// up to one past the unlocked count, the current level marked and its page shown first.
// The back and coin buttons stay fixed on screen while the map scrolls; a fixed background
// lies behind it and clouds drift across it. Rebuilt on every visit.
#pragma once

#include <string>

#include "engine/input/Input.h"
#include "screens/SceneParent.h"

class MapLevel : public SceneParent {
public:
    static constexpr const char* kLayoutFile = "MapLevel_0.csb";
    static constexpr int kPages = 6;
    // The page a button stands on is found with pages of this height (design units).
    static constexpr float kPageHeight = 1024.0f;
    // The layout places the back and coin buttons on this page.
    static constexpr int kFixedButtonsPage = 3;

    static engine::Scene* createScene();
    static MapLevel* create();

    bool init() override;
    void onKeyReleased(engine::KeyCode key) override;

    void moreMethod();
    void setMoreTouchEventForAllButtons(engine::Node* parent, const std::string& name, int tag,
                                        bool uniform);
    void setTouchEventForLevelButtons(engine::Node* button, int level, bool uniform);
    void moreTouchEventListener(engine::Node* sender, engine::Button::TouchEventType type);
    void touchEventListenerOfButtonLevel(engine::Node* sender, engine::Button::TouchEventType type);
    void addTouchListener();
    void fixAndSetTextLevel(engine::Label* label, const std::string& text);

    // Drag scrolling.
    bool onTouchBegan(engine::Touch* touch);
    void onTouchMoved(engine::Touch* touch);
    void onTouchEnded(engine::Touch* touch);

private:
    // Moves the two fixed buttons by dy in rootLayout's coordinates.
    void moveFixedButtons(float dy);
    void addClouds();
};
