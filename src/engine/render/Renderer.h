// The renderer back-end interface. Nodes draw through it in `Node::draw`; game code never
// calls it. Coordinates given to it are node-local design points with the node's world
// transform; the renderer maps design points to frame pixels (and the frame into the
// window, letterboxed).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/render/Sprite.h"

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
    // Whether the local rectangle `dst` lands wholly outside the frame (nothing of it
    // would show): what would only be drawn there need not be made (a label's text).
    virtual bool isOffFrame(const Rect& /*dst*/, const Node::Transform& /*world*/) const {
        return false;
    }
    // Triangles in world design points (particles).
    virtual void drawGeometry(Texture* t, const std::vector<Vertex>& vertices,
                              const std::vector<int>& indices, bool additive) = 0;
    // Writes the last rendered frame (frame size in pixels) as PNG.
    virtual bool savePNG(const std::string& path) = 0;

    // -- frame bracket (renderFrame calls these) ---------------------------------------
    // Design points -> frame pixels (origin top left, y down): px = sx * x + ox,
    // py = sy * y + oy (sy is negative: design y grows upwards).
    struct FrameMapping {
        float sx = 1, sy = -1, ox = 0, oy = 0;
    };
    // Clears the frame and fixes the mapping for the draws that follow.
    virtual void beginFrame(const FrameMapping&) {}
    // Finishes the frame: the offscreen surface is complete, a window shows it.
    virtual void endFrame() {}
    // A preparing pass (prepareFrame calls these): the draws between them draw nothing,
    // they get ready what drawing them will need (pictures uploaded and resampled to the
    // size they are drawn at), as far as `budgetMs` allows; endPreparing tells whether
    // everything was ready.
    virtual void beginPreparing(const FrameMapping&, double /*budgetMs*/) {}
    virtual bool endPreparing() { return true; }
    // Whether work that is not drawing (a label rasterising its text) may be done now:
    // always outside a preparing pass; inside one only while its budget lasts (false
    // then leaves the pass unfinished, to go on in the next frame).
    virtual bool mayPrepareMore() { return true; }
    // A renderer that keeps its picture between frames may ask for a first walk of the
    // frame that only notes the draw calls (beginRecording true): it then draws again only
    // where they changed, and nothing at all (hasWorkThisFrame false) when none did.
    virtual bool beginRecording(const FrameMapping&) { return false; }
    virtual void endRecording() {}
    virtual bool hasWorkThisFrame() const { return true; }

    // -- the window (no-ops offscreen) -------------------------------------------------
    // Window pixels (origin top left, as SDL mouse events give them) -> frame pixels,
    // undoing the letterbox; points on the bars map outside 0..frame size.
    virtual Vec2 windowToFrame(const Vec2& windowPixel) const { return windowPixel; }
    virtual void setFullscreen(bool) {}
    virtual bool isFullscreen() const { return false; }
    virtual Size getFrameSize() const { return {}; }
    // Output pixels per frame pixel (1 offscreen; a larger window draws at its own size).
    virtual float getOutputScale() const { return 1.0f; }
};

}  // namespace engine

namespace engine {

// Back-end factories, called by App. The window renderer opens an SDL window whose first
// size fits the display, resizable, showing the frame letterboxed (nullptr and a log line
// when no window can be opened: fall back to offscreen); the offscreen one draws into a
// software surface of the frame's size (no display needed). Both draw with SDL's software
// renderer; the window one sets SDL_RENDER_DRIVER=software and
// SDL_FRAMEBUFFER_ACCELERATION=0 unless the user set them.
std::unique_ptr<Renderer> createWindowRenderer(const std::string& title, const Size& frameSize);
std::unique_ptr<Renderer> createOffscreenRenderer(const Size& frameSize);
// Draws one frame of the scene (and the fade overlay colour with alpha 0..255 on top):
// beginFrame with the screen's design-to-frame mapping (core/ScreenArea.h), the visible tree in
// z-order (children with negative z before their parent), the overlay, endFrame. Opacity multiplies
// down the tree; colour tints only the node itself. `scene` may be nullptr (a black frame).
void renderFrame(Renderer& renderer, Node* scene, const Color4B& overlay);
// Gets a scene about to be shown (the one waiting in a fade) ready to draw, spending at
// most about `budgetMs` on it: called frame after frame, the work of its first frame is
// spread over them. True once nothing is left to do.
bool prepareFrame(Renderer& renderer, Node* scene, double budgetMs);
// The screen's design-to-frame mapping (screen::designToFrame) as renderFrame uses it.
Renderer::FrameMapping screenFrameMapping();
// Output pixels per design point of the frame being drawn (or last drawn): labels render
// their text at this resolution.
float outputPixelsPerPoint();

}  // namespace engine
