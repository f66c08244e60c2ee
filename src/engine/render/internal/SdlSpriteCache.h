// SdlSpriteCache: pictures resampled once to the size and turn they are drawn at.
//
// SDL's software renderer is quick at copying a picture pixel for pixel and slow at
// everything else (scaling with filtering, turned triangles). Almost every sprite of the
// game is drawn the same way frame after frame, so each (picture rectangle, 2x2 pixel
// matrix) pair is resampled once, with premultiplied filtering, into a picture of exactly
// the drawn size; drawing is then a plain copy at a whole-pixel position. Entries unused
// for a while are dropped, and the cache stays within a memory budget.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/core/internal/SdlHandles.h"

namespace engine {

class Texture;

class SdlSpriteCache {
public:
    struct Entry {
        SdlTexturePtr texture;
        int ox = 0, oy = 0, w = 0, h = 0;  // offset of the picture from the rectangle's origin
        uint64_t lastUsed = 0;
        size_t bytes = 0;
        bool opaque = false;  // every pixel fully covered: may be copied without blending
        // A rectangle of fully covered pixels inside it (all of it when opaque; empty when
        // there is none worth the name): copied without blending, the rest blended.
        int solidX = 0, solidY = 0, solidW = 0, solidH = 0;
        // That rectangle alone in the format of what is drawn into (no alpha channel in a
        // window): copying it is a plain copy of memory. nullptr when there is none. With
        // it, `texture` is nullptr and the rest of the picture is kept as up to four edge
        // strips (above, below, left and right of it; empty ones have no texture).
        SdlTexturePtr solid;
        SdlTexturePtr strips[4];
        int stripX[4] = {}, stripY[4] = {}, stripW[4] = {}, stripH[4] = {};
    };

    // `targetFormat`: the pixel format of what the renderer draws into.
    SdlSpriteCache(SDL_Renderer* renderer, uint32_t targetFormat);
    ~SdlSpriteCache();
    SdlSpriteCache(const SdlSpriteCache&) = delete;
    SdlSpriteCache& operator=(const SdlSpriteCache&) = delete;

    // The rectangle `src` of `texture` (pixels of `surface`) as it looks through the pixel
    // matrix `l` ({l0, l1} is where one source pixel to the right lands, {l2, l3} one pixel
    // down). nullptr when it cannot be made (too large).
    const Entry* get(const Texture* texture, SDL_Surface* surface, const SDL_Rect& src,
                     const float l[4], uint64_t frame);
    // Makes the same entry ahead, as far as time allows before `deadline` (a large one is
    // made a few rows at a time over several calls): true when it is ready (or cannot be
    // made), false when time ran out first.
    using Deadline = std::chrono::steady_clock::time_point;
    bool prepare(const Texture* texture, SDL_Surface* surface, const SDL_Rect& src,
                 const float l[4], uint64_t frame, const Deadline& deadline);
    // Whether that entry is made already.
    bool has(const Texture* texture, const SDL_Rect& src, const float l[4]) const {
        return entries_.count(keyOf(texture, src, l)) > 0;
    }
    // Drops every entry of a texture (it is being destroyed).
    void forget(const Texture* texture);
    // Drops entries unused for a while, and the oldest while over the budget.
    void trim(uint64_t frame);
    size_t entryCount() const { return entries_.size(); }
    size_t bytes() const { return bytes_; }

private:
    struct Key {
        const Texture* texture;
        int x, y, w, h;
        int32_t l[4];  // the matrix in 1/4096 steps
        bool operator==(const Key& o) const;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Job;
    static Key keyOf(const Texture* texture, const SDL_Rect& src, const float l[4]);
    std::unique_ptr<Job> start(const Key& key, SDL_Surface* surface);
    // Makes the job's next rows until done (true) or past the deadline, when there is one.
    bool run(Job& job, const Deadline* deadline);
    const Entry* finish(Job& job, uint64_t frame);
    void drop(std::unordered_map<Key, Entry, KeyHash>::iterator it);

    SDL_Renderer* renderer_;
    uint32_t targetFormat_;
    std::unordered_map<Key, Entry, KeyHash> entries_;
    size_t bytes_ = 0;
    std::unique_ptr<Job> job_;  // the one being made ahead
};

}  // namespace engine
