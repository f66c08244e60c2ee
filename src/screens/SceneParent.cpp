// Placeholder: replaced by the screens work.
#include "screens/SceneParent.h"

bool SceneParent::init() {
    if (!Layer::init()) return false;
    if (rootLayout) addChild(rootLayout, 2);
    setKeyboardEnabled(true);
    return true;
}

void SceneParent::loadAndDrawLayer(const std::string&) {}
void SceneParent::setTouchEventForAllButtons(engine::Node*, const std::string&, int, bool) {}
void SceneParent::touchEventListener(engine::Node*, engine::Button::TouchEventType) {}
void SceneParent::updateGoldText() {}
