/*
 * Loads pictures into textures, cuts named frames out of atlas pictures, and draws one such cut
 * per sprite. A sprite asks the picture cache or the frame cache by name, keeps the texture and a
 * rectangle, and hands both to the renderer when drawn. Decoding can happen at once, on a thread
 * started ahead of the request, or on a thread whose result the texture itself waits for. Both
 * caches are process-wide, and an atlas must be loaded before its frames can be asked for by name.
 * Pictures nobody else holds can be let go at once or a few per frame, and are taken back if
 * requested meanwhile.
 */
#include "engine/render/Sprite.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "engine/core/DataLimits.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/internal/SdlHandles.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

// Pictures of at least this many pixels are large enough to decode in the background.
constexpr int kLargePictureArea = 256 * 256;

// Decodes a picture into a 32-bit surface in the one format every back-end expects.
// The size is read from the header first: a picture larger than the game can hold is
// refused before its pixels are decoded.
SurfacePtr decodePicture(const std::string& path, std::string& error) {
    // A local static is initialised once even when several threads arrive together, which matters
    // because decodings run on threads too.
    static const bool inited = (IMG_Init(IMG_INIT_PNG | IMG_INIT_WEBP) & IMG_INIT_PNG) != 0;
    (void)inited;
    int w = 0, h = 0;
    if (!datalimits::pictureSize(path, w, h, error)) return nullptr;
    constexpr int MAX = datalimits::MAX_PICTURE_SIDE;
    if (w <= 0 || h <= 0 || w > MAX || h > MAX) {
        error = std::to_string(w) + "x" + std::to_string(h) + " is beyond the " +
                std::to_string(MAX) + "x" + std::to_string(MAX) + " this game can hold";
        return nullptr;
    }
    const SurfacePtr raw(IMG_Load(path.c_str()));
    if (!raw) {
        error = IMG_GetError();
        return nullptr;
    }
    // The loaded surface has whatever format the file gave it; the converted copy is what leaves,
    // and the raw one is freed on return.
    SurfacePtr s(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!s) error = SDL_GetError();
    return s;
}

}  // namespace

// -- Texture -----------------------------------------------------------------------------

Texture::Texture(std::string path, SurfacePtr pixels)
    : path_(std::move(path)),
      width_(pixels ? pixels->w : 0),
      height_(pixels ? pixels->h : 0),
      pixels_(std::move(pixels)) {}

// The size comes from the file's header, so layout and frame checks can use it while the pixels
// are still being decoded.
Texture::Texture(std::string path, int width, int height, std::future<SurfacePtr> decoding)
    : path_(std::move(path)), width_(width), height_(height), decoding_(std::move(decoding)) {}

// The renderer's handle goes before the picture; a decoding still running is waited for.
Texture::~Texture() = default;

// The first call blocks until the thread is done. Taking the result leaves the future invalid, so
// later calls go straight to the stored surface. After a failed decoding this returns null
// although the width and height are still set.
SDL_Surface* Texture::pixels() const {
    if (decoding_.valid()) pixels_ = decoding_.get();
    return pixels_.get();
}

// A wait of zero seconds only polls. Decoded here means that pixels() will not block, not that the
// decoding succeeded.
bool Texture::isDecoded() const {
    return !decoding_.valid() ||
           decoding_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// -- TextureCache ------------------------------------------------------------------------

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
}

// Looks at the text alone, never at the disk. Whole path parts are compared, so "a..b.png" passes
// while "ui/../b.png" is refused, even though it would stay inside the folder.
bool TextureCache::isSafeName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.size() > 1 && name[1] == ':') return false;  // a drive letter
    for (const auto& part : std::filesystem::path(name))
        if (part == "..") return false;
    return true;
}

Texture* TextureCache::takeBackLetGo(const std::string& name) {
    for (auto it = letGo_.begin(); it != letGo_.end(); ++it) {
        if (std::find(it->names.begin(), it->names.end(), name) == it->names.end()) continue;
        Texture* t = it->texture.get();
        // Every name comes back, not just the one asked for, so that the count of cache entries
        // matches again in removeUnusedTextures(). These entries also keep the texture alive once
        // its waiting place is erased on the next line.
        for (const std::string& n : it->names) textures_[n] = it->texture;
        letGo_.erase(it);
        return t;
    }
    return nullptr;
}

Texture* TextureCache::addImage(const std::string& file) {
    if (auto it = textures_.find(file); it != textures_.end()) return it->second.get();
    // Asked for again before it was let go of: no second copy.
    if (Texture* t = takeBackLetGo(file)) return t;
    // A name that failed once is not tried again until clear(), even if the file appears in the
    // meantime.
    if (failed_.count(file)) return nullptr;
    if (!isSafeName(file)) {
        if (failed_.insert(file).second)
            log("picture %s: refused (absolute or leaves the data folder)", file.c_str());
        return nullptr;
    }
    const std::string path = FileUtils::instance().fullPathForFilename(file);
    if (path.empty()) {
        if (failed_.insert(file).second) log("picture %s: not found", file.c_str());
        return nullptr;
    }
    // On success the texture sits in the cache under its full path and under the short name, so
    // one picture may own two entries.
    Texture* t = addImageAtPath(path);
    if (t)
        textures_[file] = t;
    else
        failed_.insert(file);
    return t;
}

// Chooses between three ways to get the pixels: a background decoding for large pictures, the
// result of decodeAhead(), or decoding right here. With the first, a texture is returned before
// anyone knows whether the picture can be decoded, so a failure shows only as a log line and null
// pixels.
Texture* TextureCache::addImageAtPath(const std::string& path) {
    if (auto it = textures_.find(path); it != textures_.end()) return it->second.get();
    if (Texture* t = takeBackLetGo(path)) return t;
    std::string error;
    SurfacePtr s;
    int w = 0, h = 0;
    constexpr int MAX = datalimits::MAX_PICTURE_SIDE;
    // A picture already being decoded ahead is left out, or it would be decoded twice. The sides
    // are checked before they are multiplied. With the limit at 65536 pixels, 300x200 (60000) is
    // decoded here and 320x240 (76800) in the background.
    if (decodeLargeInBackground_ && !ahead_.count(path) &&
        datalimits::pictureSize(path, w, h, error) && w > 0 && h > 0 && w <= MAX && h <= MAX &&
        w * h >= kLargePictureArea) {
        // The path is captured by value because the thread can outlive the caller's string.
        auto t = RefPtr<Texture>::adopt(
            new Texture(path, w, h, runOnThread([path] {
                            std::string why;
                            SurfacePtr pixels = decodePicture(path, why);
                            if (!pixels)
                                log("picture %s: cannot be decoded: %s", path.c_str(), why.c_str());
                            return pixels;
                        })));
        // Entered while the decoding still runs, so a second request gets this same texture and
        // starts no other thread.
        textures_[path] = t;
        return t.get();
    }
    // Reading the header above may have left a message that does not belong to the decoding that
    // follows.
    error.clear();
    if (auto ahead = ahead_.find(path); ahead != ahead_.end()) {
        // Waits if the thread is not done. A future gives its result only once, so the entry is
        // removed straight after.
        Decoded d = ahead->second.get();
        ahead_.erase(ahead);
        s = std::move(d.pixels);
        error = std::move(d.error);
    } else {
        s = decodePicture(path, error);
    }
    if (!s) {
        // Here the set only keeps the log to one line per path; this method does not consult it
        // before decoding again.
        if (failed_.insert(path).second)
            log("picture %s: cannot be decoded: %s", path.c_str(), error.c_str());
        return nullptr;
    }
    auto t = RefPtr<Texture>::adopt(new Texture(path, std::move(s)));
    textures_[path] = t;
    return t.get();
}

// Only starts the decoding and makes no texture: the result waits in ahead_ until addImageAtPath()
// collects it. A failure is kept with its message and reported then.
void TextureCache::decodeAhead(const std::string& file) {
#ifndef __EMSCRIPTEN__
    if (textures_.count(file) || failed_.count(file) || !isSafeName(file)) return;
    const std::string path = FileUtils::instance().fullPathForFilename(file);
    if (path.empty() || textures_.count(path) || ahead_.count(path)) return;
    ahead_[path] = runOnThread([path] {
        Decoded d;
        d.pixels = decodePicture(path, d.error);
        return d;
    });
#else
    (void)file;
#endif
}

// A file with no decoding pending counts as ready, whether it was never requested, was refused or
// has been collected, so a caller polling this does not wait for something that will not come.
bool TextureCache::isDecodedAhead(const std::string& file) const {
    if (ahead_.empty()) return true;
    const auto it = ahead_.find(FileUtils::instance().fullPathForFilename(file));
    return it == ahead_.end() ||
           it->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void TextureCache::clear() {
    ahead_.clear();  // each waits for its thread
    textures_.clear();
    letGo_.clear();
    // Names that failed before get a fresh try after this.
    failed_.clear();
}

void TextureCache::removeUnusedTextures() {
    // A picture may be cached under its name and its full path: it is unused when the
    // cache's own entries are all its references.
    std::unordered_map<const Texture*, uint32_t> entries;
    for (const auto& [key, texture] : textures_) ++entries[texture.get()];
    std::unordered_set<const Texture*> unused;
    // All counts are compared before anything is erased, because each erased entry lowers the
    // reference count. A picture under two names with two references is unused; a third reference
    // means someone outside still holds it.
    for (const auto& [texture, count] : entries) {
        if (texture->getReferenceCount() == count) unused.insert(texture);
    }
    std::unordered_map<const Texture*, size_t> waiting;  // -> its place in letGo_
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (unused.count(it->second.get())) {
            if (releaseAcrossFrames_) {
                // Under two names it waits once, known by both.
                auto [at, fresh] = waiting.emplace(it->second.get(), letGo_.size());
                // The new place is the list's size before the push: with three waiting, the
                // picture gets index 3, and its second name finds 3 and is added there. The
                // reference stored here keeps the texture alive when its cache entries go.
                if (fresh) letGo_.push_back({{}, it->second});
                letGo_[at->second].names.push_back(it->first);
                justDropped_ = true;
            }
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// Returns whether anything was waiting at the start, even if this call released the last of it.
// With three waiting and more() refusing, the frame of the drop frees none and each later call
// frees one.
bool TextureCache::releaseLetGo(const std::function<bool()>& more) {
    if (letGo_.empty()) return false;
    // One at least a frame, so that they go on a slow machine too; but not in the frame
    // that dropped them, which has had its share of work.
    if (!justDropped_) letGo_.pop_back();
    justDropped_ = false;
    while (!letGo_.empty() && more()) letGo_.pop_back();
    return true;
}

// -- SpriteFrameCache --------------------------------------------------------------------

SpriteFrameCache& SpriteFrameCache::instance() {
    static SpriteFrameCache cache;
    return cache;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& atlasFile) {
    using nlohmann::json;
    auto fail = [&](const std::string& problem) {
        log("atlas %s: %s", atlasFile.c_str(), problem.c_str());
        return false;
    };
    FileUtils& files = FileUtils::instance();
    const std::string atlasPath = files.fullPathForFilename(atlasFile);
    if (atlasPath.empty()) return fail("not found");
    std::string why;
    const auto text = files.readText(atlasFile, &why);
    // The path was already resolved above, so "not found" from the reader would mislead and is
    // reworded.
    if (!text) return fail(why == "not found" ? "cannot be read" : why);

    json doc;
    std::string detail;
    switch (datalimits::parseJson(*text, doc, detail)) {
        case datalimits::ParseResult::Ok:
            break;
        case datalimits::ParseResult::Malformed:
            return fail("malformed JSON: " + detail);
        case datalimits::ParseResult::TooDeep:
            return fail(detail);
    }
    if (!doc.is_object()) return fail("not a JSON object");
    if (!doc.contains("texture") || !doc["texture"].is_string())
        return fail("\"texture\" is missing or not a string");
    if (!doc.contains("frames") || !doc["frames"].is_object())
        return fail("\"frames\" is missing or not an object");

    const std::string textureName = doc["texture"].get<std::string>();
    // Must come before the join below: joining an absolute path to a folder drops the folder
    // altogether.
    if (!TextureCache::isSafeName(textureName))
        return fail("texture \"" + textureName + "\" refused (absolute or leaves the data folder)");
    // The picture sits beside the atlas; otherwise it is looked for like any picture.
    Texture* texture = nullptr;
    const auto besides = std::filesystem::path(atlasPath).parent_path() / textureName;
    // With an error code the check does not throw; a failure counts as no file there, and the
    // ordinary search follows.
    std::error_code ec;
    if (std::filesystem::is_regular_file(besides, ec))
        texture = TextureCache::instance().addImageAtPath(besides.string());
    else
        texture = TextureCache::instance().addImage(textureName);
    if (!texture) return fail("texture \"" + textureName + "\" cannot be loaded");

    // Every frame is checked before any is added: a bad file adds nothing.
    std::unordered_map<std::string, SpriteFrame> parsed;
    for (const auto& [name, f] : doc["frames"].items()) {
        const char* keys[] = {"x", "y", "w", "h"};
        float v[4];
        if (!f.is_object()) return fail("frame \"" + name + "\" is not an object");
        for (int i = 0; i < 4; ++i) {
            if (!f.contains(keys[i]) || !f[keys[i]].is_number())
                return fail("frame \"" + name + "\": \"" + keys[i] +
                            "\" is missing or not a number");
            // Checked as a double, before the narrowing to float, so a number like 1e300 is
            // refused rather than converted.
            if (!datalimits::finiteWithin(f[keys[i]].get<double>(), -datalimits::MAX_COORDINATE,
                                          datalimits::MAX_COORDINATE))
                return fail("frame \"" + name + "\": \"" + keys[i] + "\" is out of range");
            v[i] = f[keys[i]].get<float>();
        }
        // Touching the edge is allowed: in a texture 64 wide, x 60 with w 4 ends at 64 and passes,
        // while w 5 ends at 65 and fails the whole atlas.
        if (v[0] < 0 || v[1] < 0 || v[2] <= 0 || v[3] <= 0 ||
            v[0] + v[2] > float(texture->width()) || v[1] + v[3] > float(texture->height()))
            return fail("frame \"" + name + "\" lies outside the " +
                        std::to_string(texture->width()) + "x" + std::to_string(texture->height()) +
                        " texture");
        parsed[name] = SpriteFrame{texture, Rect(v[0], v[1], v[2], v[3])};
    }
    // A frame name already known from another atlas is replaced, so the atlas loaded last wins.
    for (auto& [name, frame] : parsed) frames_[name] = std::move(frame);
    return true;
}

// The pointer leads into the cache itself: clear() leaves it dangling, and loading an atlas with
// the same name changes what it shows.
const SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : &it->second;
}

void SpriteFrameCache::clear() { frames_.clear(); }

// -- Sprite ------------------------------------------------------------------------------

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

Sprite* Sprite::create(const std::string& file) {
    auto* s = new Sprite();
    if (!s->initWithFile(file)) {
        // Deleting directly is right only because the sprite has not been given to autorelease
        // yet.
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    auto* s = new Sprite();
    if (!s->initWithSpriteFrameName(frameName)) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

bool Sprite::initWithFile(const std::string& file) {
    Texture* t = TextureCache::instance().addImage(file);
    if (!t) return false;
    setTexture(t);
    setTextureRect(Rect(0, 0, float(t->width()), float(t->height())));
    return true;
}

bool Sprite::initWithSpriteFrameName(const std::string& frameName) {
    const SpriteFrame* f = SpriteFrameCache::instance().getSpriteFrameByName(frameName);
    return f && initWithSpriteFrame(*f);
}

bool Sprite::initWithSpriteFrame(const SpriteFrame& frame) {
    if (!frame.texture) return false;
    setTexture(frame.texture.get());
    setTextureRect(frame.rect);
    return true;
}

void Sprite::setTexture(Texture* t) { texture_ = t; }

// The node's size follows the cut, so changing to a frame of another size resizes the sprite as
// well.
void Sprite::setTextureRect(const Rect& r) {
    rect_ = r;
    setContentSize(r.size);
}

// An unknown frame leaves the sprite as it was, with its old picture and size.
bool Sprite::setSpriteFrame(const std::string& frameName) {
    const SpriteFrame* f = SpriteFrameCache::instance().getSpriteFrameByName(frameName);
    if (!f || !f->texture) return false;
    setTexture(f->texture.get());
    setTextureRect(f->rect);
    return true;
}

void Sprite::draw(Renderer& r, const Transform& world, uint8_t opacity) {
    if (!texture_) return;
    // The target starts at the sprite's own origin and has the cut's size: a 32x48 frame at (64,
    // 0) in the atlas goes to (0, 0, 32, 48). Place and scale come from the world transform alone.
    r.drawTexture(texture_.get(), rect_, Rect(0, 0, rect_.size.width, rect_.size.height), world,
                  getColor(), opacity, additive_, flipX_);
}

}  // namespace engine
