// The renderer back-end interface. Nodes draw through it in `Node::draw`; game code never
// calls it. Coordinates given to it are node-local design points with the node's world
// transform; the renderer maps design points to frame pixels (and the frame into the
// window, letterboxed).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Sprite.h"

namespace engine {

struct Vertex {
    Vec2 position;  // world design points
    Vec2 uv;        // 0..1 over the texture
    Color4B color;
};

class Renderer {
public:
    virtual ~Renderer() = default;
    // Uploads a decoded picture (Texture::pixels) so it can be drawn; idempotent.
    virtual void prepareTexture(Texture* t) = 0;
    // The texture rectangle `src` (pixels) drawn over the local rectangle `dst`.
    virtual void drawTexture(Texture* t, const Rect& src, const Rect& dst,
                             const Node::Transform& world, const Color3B& tint, uint8_t opacity,
                             bool additive, bool flipX) = 0;
    virtual void drawRect(const Rect& dst, const Node::Transform& world, const Color4B& color) = 0;
    // Triangles in world design points (particles).
    virtual void drawGeometry(Texture* t, const std::vector<Vertex>& vertices,
                              const std::vector<int>& indices, bool additive) = 0;
    // Writes the last rendered frame (frame size in pixels) as PNG.
    virtual bool savePNG(const std::string& path) = 0;
};

}  // namespace engine

namespace engine {

// Back-end factories, called by App. The window renderer opens an SDL window whose first
// size fits the display, resizable, showing the frame letterboxed; the offscreen one draws
// into a software surface of the frame's size (no display needed).
std::unique_ptr<Renderer> createWindowRenderer(const std::string& title, const Size& frameSize);
std::unique_ptr<Renderer> createOffscreenRenderer(const Size& frameSize);
// Draws one frame of the scene (and the fade overlay colour with alpha 0..255 on top).
void renderFrame(Renderer& renderer, Node* scene, const Color4B& overlay);

}  // namespace engine
