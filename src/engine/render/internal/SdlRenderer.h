// SdlRenderer: the renderer back-end on SDL's software renderer.
//
// Offscreen, every frame is drawn into a software surface of the frame's size. In a
// window, the frame is drawn by the window's own renderer (the software one unless the
// user chose another), straight into the window's pixels at the window's resolution,
// inside the letterbox (the frame's aspect kept, black bars beside or above it) with the
// same design-to-frame mapping scaled up; savePNG reads that picture back and shrinks it
// to the frame's size, so a shot never depends on the window. The window may be resized or
// made fullscreen freely.
//
// Textures: each Texture gets one SDL texture per renderer that drew it, made on first
// use. The renderer forgets its textures when it is destroyed, and a Texture destroyed
// first removes itself from the renderer, so either may outlive the other.
#pragma once

#include <SDL_rect.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/internal/SdlHandles.h"
#include "engine/render/Renderer.h"
#include "engine/render/internal/SdlSpriteCache.h"

namespace engine {

class SdlRenderer : public Renderer {
public:
    // Offscreen: no window, no display needed. nullptr (and a log line) on failure.
    static std::unique_ptr<SdlRenderer> createOffscreen(const Size& frameSize);
    // A resizable window titled `title`, sized to fit the display.
    static std::unique_ptr<SdlRenderer> createWindow(const std::string& title,
                                                     const Size& frameSize);
    ~SdlRenderer() override;

    void prepareTexture(Texture* t) override;
    void drawTexture(Texture* t, const Rect& src, const Rect& dst, const Node::Transform& world,
                     const Color3B& tint, uint8_t opacity, bool additive, bool flipX) override;
    void drawRect(const Rect& dst, const Node::Transform& world, const Color4B& color) override;
    void drawGeometry(Texture* t, const std::vector<Vertex>& vertices,
                      const std::vector<int>& indices, bool additive) override;
    bool savePNG(const std::string& path) override;

    void beginFrame(const FrameMapping& m) override;
    void endFrame() override;
    void beginPreparing(const FrameMapping& m, double budgetMs) override;
    bool endPreparing() override;
    bool mayPrepareMore() override;
    bool isOffFrame(const Rect& dst, const Node::Transform& world) const override;
    bool beginRecording(const FrameMapping& m) override;
    void endRecording() override;
    bool hasWorkThisFrame() const override;
    // True when frames draw only what changed (a window of the software renderer).
    bool drawsOnlyChanges() const { return retained_; }
    // Turns that off (every frame drawn whole) and on again where it can be.
    void setDrawOnlyChanges(bool on);
    // In a window, a large picture seen for the first time is resampled a part a frame
    // (SDL scales it meanwhile) instead of holding up its first frame; off: it is waited
    // for, as offscreen.
    void setResampleAcrossFrames(bool on) { resampleAcrossFrames_ = on; }
    // Parts drawn again in the last frame (empty: all of it, or nothing).
    const std::vector<SDL_Rect>& lastChangedParts() const { return lastClips_; }
    Vec2 windowToFrame(const Vec2& windowPixel) const override;
    void setFullscreen(bool f) override;
    bool isFullscreen() const override;
    Size getFrameSize() const override { return {float(width_), float(height_)}; }
    float getOutputScale() const override { return outputScale_; }

    const SdlSpriteCache& spriteCache() const { return *sprites_; }
    SDL_Window* window() const { return window_.get(); }  // nullptr offscreen
    // Reads one pixel of the last frame (tests; in a window, of the last savePNG): RGBA;
    // false outside the frame.
    bool readPixel(int x, int y, Color4B& out) const;

    // Engine internals: the destroy hook of texture handles.
    void forgetTexture(Texture* t);

private:
    SdlRenderer() = default;
    [[nodiscard]] bool initSurface(const Size& frameSize);
    SDL_Texture* textureFor(Texture* t);
    // Takes this renderer's SDL textures out of the handles of the Textures it drew.
    void releaseTextures();
    void initDrawing(SdlRendererPtr renderer);
    void present();
    // Hands only the parts drawn again to the display (none: nothing changed).
    void presentParts(bool nothing);
    // A GPU renderer's frame is drawn into target_, a picture of the box that keeps its
    // pixels between frames (so only what changed is drawn again), and copied into the
    // window to present it; not at all when nothing changed.
    bool fitTarget();
    bool drawingIntoTarget() const;
    void presentTarget(bool nothing);
    // In a browser without a fast WebGL, the frame is drawn by the software renderer into
    // the window's pixels, as on the desktop, and our own present copies the parts drawn
    // again into a 2D canvas (nothing at all when nothing changed): see SdlCanvas.cpp.
    // The software renderer of `window` there; nullptr where WebGL is the better way.
    static SdlRendererPtr canvasRenderer(SDL_Window* window);
    void presentCanvas(bool nothing);
    bool fitToWindow();
    // The mapping of the frame's draws into what is drawn into (the letterbox in a window).
    void setMapping(const FrameMapping& m);
    void drawTextureNow(Texture* t, const Rect& src, const Rect& dst, const Node::Transform& world,
                        const Color3B& tint, uint8_t opacity, bool additive, bool flipX);
    void drawRectNow(const Rect& dst, const Node::Transform& world, const Color4B& color);
    void drawGeometryNow(Texture* t, const std::vector<Vertex>& vertices,
                         const std::vector<int>& indices, bool additive);
    template <typename Draw>
    void throughClips(uint64_t hash, Draw&& draw);
    void noteBox(const SDL_Rect& box);
    uint64_t serialOf(Texture* t);
    bool findChanges();
    // Whether a picture drawn resampled may wait no longer for it (a large one is made
    // a part a frame); false: SDL scales it this time.
    bool resampledInTime(Texture* t, SDL_Surface* surface, const SDL_Rect& in, const float l[4]);
    // drawTexture in a preparing pass: the resampled picture it will copy is made ahead.
    void prepareDraw(Texture* t, const Rect& src, const Rect& dst, const Node::Transform& world,
                     bool flipX);
    // Clears the frame unless done already; `opaqueCover`, in viewport pixels, is an opaque
    // picture about to be drawn: when it covers the frame, the clear is left out.
    void clearIfPending(const SDL_Rect* opaqueCover);
    void frameFromWindow();

    int width_ = 0, height_ = 0;
    SurfacePtr surface_;  // the frame (in a window: the last shot)
    WindowPtr window_;
    SdlRendererPtr renderer_;    // draws into surface_, or into the window
    SDL_Rect box_{0, 0, 0, 0};   // the frame's place in the window, in output pixels
    SDL_Rect view_{0, 0, 0, 0};  // what is drawn into: the frame or the box, from 0,0
    bool clearPending_ = false;
    std::vector<uint32_t> pixels_;  // the window's picture read back for a shot
    float outputScale_ = 1.0f;
    bool videoInited_ = false;
    FrameMapping map_;
    uint64_t frame_ = 0;
    // Drawing only what changed: each draw call of a frame as its hash and the pixels it
    // may touch (in the box), this frame's and the last one's; the parts drawn again.
    struct Cmd {
        uint64_t hash;
        SDL_Rect box;
    };
    static constexpr size_t kMaxClips = 24;
    static constexpr int kFullDrawEvery = 120;                    // frames
    static constexpr float kLargeResampleArea = 200.0f * 200.0f;  // output pixels
    static constexpr double kResampleBudgetMs = 3.0;              // a frame
    bool resampleAcrossFrames_ = true;
    bool resampleBusy_ = false;            // this frame's share of resampling is taken
    const Texture* resampling_ = nullptr;  // the picture it goes to
    bool redrawWholeNext_ = false;         // a picture was drawn scaled by SDL meanwhile
    bool retained_ = false;
    bool useTarget_ = false;
    bool canvas2d_ = false;  // presented by presentCanvas
    bool presentedTarget_ = false;
    SdlTexturePtr target_;
    bool recording_ = false;
    bool fullDraw_ = true;
    bool hasDrawn_ = false;
    int partialFrames_ = 0;
    std::vector<Cmd> cmds_, prevCmds_;
    std::vector<SDL_Rect> clips_, lastClips_;
    size_t drawIndex_ = 0;
    SDL_Rect lastOutput_{0, 0, 0, 0}, lastBox_{0, 0, 0, 0};
    // A preparing pass: until when, and whether something was left undone.
    bool preparing_ = false;
    bool prepareUnfinished_ = false;
    SdlSpriteCache::Deadline prepareDeadline_;
    std::unordered_set<Texture*> prepared_;
    std::unordered_set<Texture*> opaque_;      // uploaded in targetFormat_, drawn without blending
    uint32_t targetFormat_ = 0;                // the pixel format of what is drawn into
    std::unique_ptr<SdlSpriteCache> sprites_;  // pictures as drawn, for plain copies
};

}  // namespace engine
