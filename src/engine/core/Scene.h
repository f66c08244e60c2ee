// Scene: the root of a running node tree; optionally owns a physics world.
// Layer: a full-screen node that takes touches and keys (the base of every screen and
// popup); its content size is the game's design size (AppConfiguration) and its anchor
// (0, 0).
#pragma once

#include <memory>

#include "engine/core/Node.h"

namespace engine {

class PhysicsWorld;

class Scene : public Node {
public:
    static Scene* create();
    // A scene whose physics world steps once per fixed frame step (before actions run).
    static Scene* createWithPhysics();
    ~Scene() override;
    const char* typeName() const override { return "scene"; }

    PhysicsWorld* getPhysicsWorld() const { return world_.get(); }

protected:
    Scene();

private:
    std::unique_ptr<PhysicsWorld> world_;
};

class Layer : public Node {
public:
    static Layer* create();
    Layer();
    // Subclasses override init() and call Layer::init() first; the create pattern:
    //   auto* l = new MyLayer(); if (!l->init()) { delete l; return nullptr; } l->autorelease();
    [[nodiscard]] virtual bool init();
};

// A plain filled rectangle (a colour layer), anchor (0, 0).
class LayerColor : public Layer {
public:
    static LayerColor* create(const Color4B& color);  // full design size
    static LayerColor* create(const Color4B& color, float width, float height);
    const char* typeName() const override { return "color"; }
    void draw(Renderer& r, const Transform& world, uint8_t opacity) override;
};

}  // namespace engine
