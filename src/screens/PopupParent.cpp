// Placeholder: replaced by the screens work.
#include "screens/PopupParent.h"

PopupParent::PopupParent() = default;
PopupParent::~PopupParent() = default;
bool PopupParent::init() { return Layer::init(); }
void PopupParent::onKeyReleased(engine::KeyCode) {}
void PopupParent::loadAndDrawLayer(const std::string&) {}
void PopupParent::setTouchEventForAllButtons(engine::Node*, const std::string&, int, bool) {}
void PopupParent::touchEventListener(engine::Node*, engine::Button::TouchEventType) {}
void PopupParent::prepareToRemovePopup() {}
void PopupParent::onResume() {}
