/*
 * Finds a layout child by name, tags it whatever its type, and moves the listener into it only
 * when the child is a button.
 */
#include "screens/ButtonWiring.h"

#include <utility>

engine::Node* wireChildButton(engine::Node* parent, const std::string& name, int tag,
                              engine::Button::Callback listener) {
    if (!parent) return nullptr;
    engine::Node* child = parent->getChildByName(name);
    if (!child) return nullptr;
    child->setTag(tag);
    if (auto* button = dynamic_cast<engine::Button*>(child))
        button->addTouchEventListener(std::move(listener));
    return child;
}
