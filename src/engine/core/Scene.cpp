/*
 * Creates scenes and layers that take the design size current at construction. The factories
 * return them autoreleased, so an object that nobody retains or adds to a parent is freed at the
 * frame's end.
 */
#include "engine/core/Scene.h"

#include "engine/core/ScreenArea.h"
#include "engine/physics/Physics.h"

namespace engine {

Scene* Scene::create() {
    auto* s = new Scene();
    s->autorelease();
    return s;
}

Scene* Scene::createWithPhysics() {
    auto* s = new Scene();
    s->world_ = std::make_unique<PhysicsWorld>();
    s->autorelease();
    return s;
}

Scene::Scene() { setContentSize(screen::designSize()); }

Scene::~Scene() {
    // Children go first, while the world they may hold bodies in still exists.
    removeAllChildrenWithCleanup(true);
}

Layer* Layer::create() {
    auto* l = new Layer();
    if (!l->init()) {
        // The pool does not hold the layer yet, so deleting it here leaves no dangling entry to be
        // released at the frame's end.
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

Layer::Layer() { setAnchorPoint({0.0f, 0.0f}); }

bool Layer::init() {
    setAnchorPoint({0.0f, 0.0f});
    setContentSize(screen::designSize());
    return true;
}

LayerColor* LayerColor::create(const Color4B& color) {
    const Size design = screen::designSize();
    return create(color, design.width, design.height);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* l = new LayerColor();
    if (!l->init()) {
        delete l;
        return nullptr;
    }
    // Must follow init(), which sets the full design size and would overwrite the requested one.
    l->setContentSize({width, height});
    l->setColor({color.r, color.g, color.b});
    l->setOpacity(color.a);
    l->autorelease();
    return l;
}

}  // namespace engine
