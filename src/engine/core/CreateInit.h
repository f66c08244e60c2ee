// createInit: the one way a node class with its own init is created. Constructs a T,
// calls its init with the given arguments and hands it back autoreleased; when init
// refuses, the object is deleted and the caller gets nullptr.
//
//   static PopupAll* create(Node* owner, const std::string& file, int kind) {
//       return engine::createInit<PopupAll>(owner, file, kind);
//   }
//
// A class whose constructor is not public names the helper as a friend:
//   template <typename T, typename... Args> friend T* engine::createInit(Args&&...);
#pragma once

#include <utility>

namespace engine {

template <typename T, typename... Args>
T* createInit(Args&&... args) {
    T* object = new T();
    if (!object->init(std::forward<Args>(args)...)) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

}  // namespace engine
