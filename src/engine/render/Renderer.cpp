// The scene walk that turns a node tree into draw calls.
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ScreenArea.h"

namespace engine {

namespace {

// parent ∘ local: the transform that applies `local` first.
Node::Transform concat(const Node::Transform& p, const Node::Transform& l) {
    // Points map as x' = a*x + c*y + tx and y' = b*x + d*y + ty, so the parent's scale also acts
    // on the local offset: scale 2 and tx 10 over a local tx of 5 give 20.
    return {p.a * l.a + p.c * l.b, p.b * l.a + p.d * l.b,          p.a * l.c + p.c * l.d,
            p.b * l.c + p.d * l.d, p.a * l.tx + p.c * l.ty + p.tx, p.b * l.tx + p.d * l.ty + p.ty};
}

void visit(Renderer& r, Node* node, const Node::Transform& parentWorld, unsigned parentOpacity) {
    // Skips the whole subtree, children included.
    if (!node->isVisible()) return;
    Node::Transform local = node->nodeToParentTransform();
    local.tx += node->getDrawOffset().x;
    local.ty += node->getDrawOffset().y;
    const Node::Transform world = concat(parentWorld, local);
    // Integer division rounds down: 128 under 128 gives 16384 / 255 = 64.
    const unsigned opacity = parentOpacity * node->getOpacity() / 255u;
    const auto& children = node->getChildren();  // sorted by z, then order of adding
    size_t i = 0;
    // Relies on the z sort: the loop stops at the first child with z >= 0, and the loop after the
    // draw goes on from the same index.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        visit(r, children[i], world, opacity);
    node->draw(r, world, uint8_t(opacity));
    for (; i < children.size(); ++i) visit(r, children[i], world, opacity);
}

}  // namespace

Renderer::FrameMapping screenFrameMapping() {
    const Vec2 o = screen::designToFrame({0, 0});
    const Vec2 x = screen::designToFrame({1, 0});
    const Vec2 y = screen::designToFrame({0, 1});
    // Subtracting the mapped origin leaves pure scale: if (0,0) lands at y 720 and (0,1) at 718,
    // sy is -2 and oy 720.
    return {x.x - o.x, y.y - o.y, o.x, o.y};
}

namespace {
float lastOutputScale = 1.0f;
}  // namespace

float outputPixelsPerPoint() { return std::fabs(screenFrameMapping().sx) * lastOutputScale; }

void renderFrame(Renderer& renderer, Node* scene, const Color4B& overlay) {
    const Renderer::FrameMapping m = screenFrameMapping();
    auto drawAll = [&] {
        if (scene) visit(renderer, scene, Node::Transform{}, 255u);
        if (overlay.a > 0 && m.sx != 0.0f && m.sy != 0.0f) {
            // The whole frame in design points, whatever part of the design area it shows.
            const Size f = renderer.getFrameSize();
            const float x0 = (0.0f - m.ox) / m.sx, x1 = (f.width - m.ox) / m.sx;
            const float y0 = (0.0f - m.oy) / m.sy, y1 = (f.height - m.oy) / m.sy;
            // With sy negative, y0 is the larger edge, hence min and fabs. For sy -2, oy 720 and
            // height 720, y runs from 360 to 0, giving a rect from -1, 362 high: one point spare
            // on each side.
            const Rect all(std::min(x0, x1) - 1, std::min(y0, y1) - 1, std::fabs(x1 - x0) + 2,
                           std::fabs(y1 - y0) + 2);
            renderer.drawRect(all, Node::Transform{}, overlay);
        }
    };
    // The second walk should repeat these calls: SdlRenderer picks its clips from them, so a call
    // that differs only later shows just inside those clips.
    if (renderer.beginRecording(m)) {
        // Set before the walk, because labels read it through outputPixelsPerPoint.
        lastOutputScale = renderer.getOutputScale();
        drawAll();
        renderer.endRecording();
    }
    renderer.beginFrame(m);
    lastOutputScale = renderer.getOutputScale();
    if (renderer.hasWorkThisFrame()) drawAll();
    renderer.endFrame();
}

bool prepareFrame(Renderer& renderer, Node* scene, double budgetMs) {
    if (!scene) return true;
    renderer.beginPreparing(screenFrameMapping(), budgetMs);
    // The walk itself never stops early; keeping to the budget is left to the renderer and the
    // nodes' draw.
    visit(renderer, scene, Node::Transform{}, 255u);
    return renderer.endPreparing();
}

}  // namespace engine
