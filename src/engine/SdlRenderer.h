// SdlRenderer: the renderer back-end on SDL's software renderer.
//
// Every frame is drawn into a software surface of the frame's size, so what the game sees
// (and what savePNG writes) never depends on the window. In window mode the finished
// surface is then uploaded to the window's renderer and scaled into it with its aspect
// kept, letterboxed with black bars; the window may be resized or made fullscreen freely.
//
// Textures: each Texture gets one SDL texture per renderer that drew it, made on first
// use. The renderer forgets its textures when it is destroyed, and a Texture destroyed
// first removes itself from the renderer, so either may outlive the other.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/Renderer.h"
#include "engine/SdlSpriteCache.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;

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
    Vec2 windowToFrame(const Vec2& windowPixel) const override;
    void setFullscreen(bool f) override;
    bool isFullscreen() const override;
    Size getFrameSize() const override { return {float(width_), float(height_)}; }

    const SdlSpriteCache& spriteCache() const { return *sprites_; }
    SDL_Window* window() const { return window_; }  // nullptr offscreen
    // Reads one pixel of the last frame (tests): RGBA; false outside the frame.
    bool readPixel(int x, int y, Color4B& out) const;

    // Engine internals: the destroy hook of texture handles.
    void forgetTexture(Texture* t);

private:
    SdlRenderer() = default;
    bool initSurface(const Size& frameSize);
    SDL_Texture* textureFor(Texture* t);
    void present();

    int width_ = 0, height_ = 0;
    SDL_Surface* surface_ = nullptr;    // the frame
    SDL_Renderer* renderer_ = nullptr;  // draws into surface_
    SDL_Window* window_ = nullptr;
    SDL_Renderer* windowRenderer_ = nullptr;
    SDL_Texture* windowFrame_ = nullptr;  // surface_ uploaded for presenting
    bool videoInited_ = false;
    FrameMapping map_;
    uint64_t frame_ = 0;
    std::unordered_set<Texture*> prepared_;
    std::unique_ptr<SdlSpriteCache> sprites_;  // pictures as drawn, for plain copies
};

}  // namespace engine
