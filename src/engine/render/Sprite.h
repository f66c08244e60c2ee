// Textures, sprite frames and sprites.
//
// A Texture is a loaded picture (owned by the TextureCache for the process). A sprite
// frame is a named rectangle of a texture, registered in the SpriteFrameCache from an atlas
// file (JSON: { "texture": "image.png", "frames": { "<name>": {"x","y","w","h"} } }).
// A Sprite draws a rectangle of a texture; its content size is the rectangle's size in
// design points (one texture pixel per design point) and its anchor is (0.5, 0.5).
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Handles.h"
#include "engine/core/Node.h"

namespace engine {

class Texture : public Ref {
public:
    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& path() const { return path_; }
    // Renderer-owned handle (an SDL texture on the windowed and offscreen back-ends).
    void* handle() const { return handle_.get(); }

    // Engine internals: a texture owns its decoded picture, and the renderer's handle
    // once it has one (freed first, with `destroy`).
    Texture(std::string path, SurfacePtr pixels);
    // A picture of this size still being decoded on another thread.
    Texture(std::string path, int width, int height, std::future<SurfacePtr> decoding);
    ~Texture() override;
    // The decoded surface (waiting for the rest of its decoding, if need be); nullptr when
    // it could not be decoded.
    SDL_Surface* pixels() const;
    // False while the picture is still being decoded.
    bool isDecoded() const;
    void setHandle(void* h, void (*destroy)(void*)) { handle_ = Handle(h, destroy); }

private:
    using Handle = std::unique_ptr<void, void (*)(void*)>;
    std::string path_;
    int width_, height_;
    mutable SurfacePtr pixels_;
    mutable std::future<SurfacePtr> decoding_;
    Handle handle_{nullptr, nullptr};
};

class TextureCache {
public:
    static TextureCache& instance();
    // Loads a picture file found through the search folders (or cached); nullptr and one
    // log line when it is missing or cannot be decoded.
    Texture* addImage(const std::string& file);
    // The same for a full path already resolved (the atlas's own picture).
    Texture* addImageAtPath(const std::string& path);
    // Starts decoding a picture (a name or a full path) on a thread of its own, so that
    // addImage, later, finds it decoded (or waits for the rest). Nothing in the browser.
    void decodeAhead(const std::string& file);
    // In a window, large pictures (backgrounds) are decoded on a thread of their own: the
    // texture comes at once, with its size read from the file, and its pixels when a
    // frame first needs them (a scene being got ready during its fade skips them until
    // then). Off by default.
    void setDecodeLargeInBackground(bool on) { decodeLargeInBackground_ = on; }
    // False while such a decoding of `file` is still under way.
    bool isDecodedAhead(const std::string& file) const;
    // Drops the cache's references; textures still drawn by sprites live on with them.
    void clear();
    // Drops the pictures nothing but the cache holds (a screen that is gone took its
    // backgrounds with it); they are decoded again when next asked for.
    void removeUnusedTextures();
    // In a window, what removeUnusedTextures drops is let go of a picture a frame, after
    // the frame is presented (releaseLetGo), instead of all at once in the frame that
    // changes the screen (handing back a large picture's pages takes a millisecond or
    // more). Off by default.
    void setReleaseAcrossFrames(bool on) { releaseAcrossFrames_ = on; }
    // Lets go of one dropped picture, then more while `more` says there is time; false
    // when none was waiting.
    bool releaseLetGo(const std::function<bool()>& more);

    // False for picture names that are absolute or contain ".." (they could reach files
    // outside the data folders).
    static bool isSafeName(const std::string& name);

private:
    std::unordered_map<std::string, RefPtr<Texture>> textures_;
    std::unordered_set<std::string> failed_;  // said once in the log already
    struct Decoded {
        SurfacePtr pixels;
        std::string error;
    };
    std::unordered_map<std::string, std::future<Decoded>> ahead_;  // by full path
    bool decodeLargeInBackground_ = false;
    bool releaseAcrossFrames_ = false;
    bool justDropped_ = false;  // letGo_ was added to in this frame
    // Dropped, released a frame at a time; taken back when asked for again meanwhile.
    struct LetGo {
        std::vector<std::string> names;
        RefPtr<Texture> texture;
    };
    std::vector<LetGo> letGo_;
    Texture* takeBackLetGo(const std::string& name);
};

struct SpriteFrame {
    RefPtr<Texture> texture;
    Rect rect;  // in texture pixels, origin top left of the picture
};

class SpriteFrameCache {
public:
    static SpriteFrameCache& instance();
    // Reads an atlas file and its texture; false and one log line naming the file and the
    // problem when it is missing or malformed.
    [[nodiscard]] bool addSpriteFramesWithFile(const std::string& atlasFile);
    const SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    void clear();

private:
    std::unordered_map<std::string, SpriteFrame> frames_;
};

class Sprite : public Node {
public:
    // A sprite from a picture file or an atlas frame; nullptr when it is absent.
    static Sprite* create(const std::string& file);
    static Sprite* createWithSpriteFrameName(const std::string& frameName);
    Sprite();
    const char* typeName() const override { return "sprite"; }

    // For subclasses (allocate, init, autorelease). False when the picture is absent.
    [[nodiscard]] bool initWithFile(const std::string& file);
    [[nodiscard]] bool initWithSpriteFrameName(const std::string& frameName);
    [[nodiscard]] bool initWithSpriteFrame(const SpriteFrame& frame);

    void setTexture(Texture* t);
    Texture* getTexture() const { return texture_.get(); }
    // Sets the drawn rectangle (texture pixels) and the content size to its size.
    void setTextureRect(const Rect& r);
    const Rect& getTextureRect() const { return rect_; }
    // Shows another frame; false (and nothing changes) when it is absent.
    bool setSpriteFrame(const std::string& frameName);
    void setFlippedX(bool f) { flipX_ = f; }

    // Additive blending (for glows); normal alpha blending otherwise.
    void setAdditive(bool a) { additive_ = a; }

    void draw(Renderer& r, const Transform& world, uint8_t opacity) override;

private:
    RefPtr<Texture> texture_;
    Rect rect_;
    bool flipX_ = false;
    bool additive_ = false;
};

}  // namespace engine
