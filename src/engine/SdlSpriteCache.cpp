/*
 * Draws a rectangle of a texture through a 2x2 matrix into a picture of its own, once, and keeps
 * the result as an SDL texture so that later draws can be plain copies. A lookup goes by texture,
 * rectangle and rounded matrix; a miss samples the surface, uploads the picture and stores it with
 * its offset and opaque area. A null result means that no picture was made and the caller must
 * draw another way. Entries leave through one helper, which keeps the byte total in step with the
 * map.
 */
#include "engine/SdlSpriteCache.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace engine {

namespace {

// Scales are keyed in steps of 1/4096: 0.75 becomes 3072. Rounding is off by at most half a step,
// which moves the far edge of a 4096-pixel source by about half a pixel.
constexpr float kMatrixStep = 4096.0f;
// Checked only in trim, so the total may pass it between two trims.
constexpr size_t kBudgetBytes = size_t(48) << 20;
constexpr uint64_t kUnusedFrames = 600;     // ten seconds at 60 frames per second
constexpr int kMaxSide = 4096;              // larger results are drawn by SDL directly

// Colour sums weighted by alpha, so clear pixels lend no colour to an edge. Dividing by the alpha
// sum gives back plain 0..255 channels.
struct Premul {
    float r = 0, g = 0, b = 0, a = 0;
};

// Bilinear sample of the rectangle at (u, v) (pixels from its top left, centres at .5),
// taps clamped to the rectangle so that neighbours in the atlas never bleed in.
inline Premul sample(const uint32_t* base, int pitch, int w, int h, float u, float v) {
    // Moves pixel centres to whole numbers: u = 0.5 reads pixel 0 alone, while u = 0.25 gives iu =
    // -1, and both taps clamp to 0.
    const float fu = u - 0.5f, fv = v - 0.5f;
    const int iu = int(std::floor(fu)), iv = int(std::floor(fv));
    const float tu = fu - float(iu), tv = fv - float(iv);
    const int u0 = std::clamp(iu, 0, w - 1), u1 = std::clamp(iu + 1, 0, w - 1);
    const int v0 = std::clamp(iv, 0, h - 1), v1 = std::clamp(iv + 1, 0, h - 1);
    const uint32_t px[4] = {base[v0 * pitch + u0], base[v0 * pitch + u1], base[v1 * pitch + u0],
                            base[v1 * pitch + u1]};
    const float wt[4] = {(1 - tu) * (1 - tv), tu * (1 - tv), (1 - tu) * tv, tu * tv};
    Premul out;
    for (int k = 0; k < 4; ++k) {
        const float a = float(px[k] >> 24) * wt[k];
        out.a += a;
        out.r += float((px[k] >> 16) & 0xFF) * a;
        out.g += float((px[k] >> 8) & 0xFF) * a;
        out.b += float(px[k] & 0xFF) * a;
    }
    return out;
}

// The opaque rectangle inside a picture whose edges are only partly covered (a picture
// drawn at a size or place that is not a whole number of pixels): grown from the middle
// row outwards, then up and down while every row of it stays opaque. Empty when the
// middle is not opaque (a ring, a turned picture).
SDL_Rect solidRect(const SDL_Surface* s) {
    const int w = s->w, h = s->h;
    auto opaqueAt = [s](int x, int y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                            y * s->pitch);
        return (row[x] >> 24) == 0xFF;
    };
    const int mx = w / 2, my = h / 2;
    if (w < 3 || h < 3 || !opaqueAt(mx, my)) return {0, 0, 0, 0};
    // right and bottom are exclusive. In a row of 10 whose first and last pixels are partly
    // covered, left stops at 1 and right at 9, so the width is 8.
    int left = mx, right = mx + 1;
    while (left > 0 && opaqueAt(left - 1, my)) --left;
    while (right < w && opaqueAt(right, my)) ++right;
    auto rowOpaque = [&](int y) {
        for (int x = left; x < right; ++x)
            if (!opaqueAt(x, y)) return false;
        return true;
    };
    int top = my, bottom = my + 1;
    while (top > 0 && rowOpaque(top - 1)) --top;
    while (bottom < h && rowOpaque(bottom)) ++bottom;
    return {left, top, right - left, bottom - top};
}

}  // namespace

bool SdlSpriteCache::Key::operator==(const Key& o) const {
    return texture == o.texture && x == o.x && y == o.y && w == o.w && h == o.h &&
           std::equal(l, l + 4, o.l);
}

size_t SdlSpriteCache::KeyHash::operator()(const Key& k) const {
    size_t h = std::hash<const void*>()(k.texture);
    auto mix = [&h](int64_t v) { h ^= std::hash<int64_t>()(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(k.x);
    mix(k.y);
    mix(k.w);
    mix(k.h);
    for (int32_t v : k.l) mix(v);
    return h;
}

// Invalidates the iterator, so the loops below take the next one first.
void SdlSpriteCache::drop(std::unordered_map<Key, Entry, KeyHash>::iterator it) {
    bytes_ -= it->second.bytes;
    entries_.erase(it);
}

// Keys hold the bare address, so this must run before another texture can reuse it, or old
// pictures would match the new one.
void SdlSpriteCache::forget(const Texture* texture) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        auto next = std::next(it);
        if (it->first.texture == texture) drop(it);
        it = next;
    }
}

void SdlSpriteCache::trim(uint64_t frame) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        auto next = std::next(it);
        // An entry last used in frame 100 stays through frame 700 and goes in 701. Adding, not
        // subtracting, avoids unsigned wrap-around.
        if (it->second.lastUsed + kUnusedFrames < frame) drop(it);
        it = next;
    }
    // May drop even pictures used in this frame, so hold no pointer from get across a trim.
    while (bytes_ > kBudgetBytes && !entries_.empty()) {
        auto oldest = std::min_element(entries_.begin(), entries_.end(), [](auto& a, auto& b) {
            return a.second.lastUsed < b.second.lastUsed;
        });
        drop(oldest);
    }
}

// The surface must have 32-bit pixels with alpha in the top byte, and src must lie inside it;
// neither is checked. The returned entry stays the cache's, and its address survives later
// insertions but not its own removal.
const SdlSpriteCache::Entry* SdlSpriteCache::get(const Texture* texture, SDL_Surface* surface,
                                                 const SDL_Rect& src, const float l[4],
                                                 uint64_t frame) {
    Key key{texture, src.x, src.y, src.w, src.h, {}};
    for (int i = 0; i < 4; ++i) key.l[i] = int32_t(std::lround(l[i] * kMatrixStep));
    if (auto it = entries_.find(key); it != entries_.end()) {
        it->second.lastUsed = frame;
        return &it->second;
    }

    // The quantised matrix is the one drawn, so every use of the key looks the same.
    const float m0 = float(key.l[0]) / kMatrixStep, m1 = float(key.l[1]) / kMatrixStep;
    const float m2 = float(key.l[2]) / kMatrixStep, m3 = float(key.l[3]) / kMatrixStep;
    // A nearly flat matrix has no usable inverse. A uniform scale of 0.001 rounds to 4/4096, whose
    // determinant is just below the limit.
    const float det = m0 * m3 - m2 * m1;
    if (std::fabs(det) < 1e-6f || src.w <= 0 || src.h <= 0) return nullptr;

    // Where the rectangle's corners land: the result's size and offset.
    const float cx[4] = {0, m0 * float(src.w), m2 * float(src.h), m0 * float(src.w) + m2 * float(src.h)};
    const float cy[4] = {0, m1 * float(src.w), m3 * float(src.h), m1 * float(src.w) + m3 * float(src.h)};
    // The tolerance absorbs the key's rounding: 10 pixels at 0.3 come to 3.0005, which would
    // otherwise take a fourth column. Offsets are negative for mirrored pictures.
    const int ox = int(std::floor(*std::min_element(cx, cx + 4) + 1e-3f));
    const int oy = int(std::floor(*std::min_element(cy, cy + 4) + 1e-3f));
    const int w = int(std::ceil(*std::max_element(cx, cx + 4) - 1e-3f)) - ox;
    const int h = int(std::ceil(*std::max_element(cy, cy + 4) - 1e-3f)) - oy;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return nullptr;

    // Frame pixel -> source pixel, and how many samples a pixel needs when shrinking.
    const float i0 = m3 / det, i1 = -m1 / det, i2 = -m2 / det, i3 = m0 / det;
    // Source pixels crossed per frame pixel: half size gives 2, hence 2x2 samples; the cap is 4x4.
    const float stretch = std::max(std::hypot(i0, i1), std::hypot(i2, i3));
    const int n = std::clamp(int(std::ceil(stretch - 1e-3f)), 1, 4);

    const SurfacePtr picture(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!picture) return nullptr;
    SDL_Surface* out = picture.get();
    const bool lock = SDL_MUSTLOCK(surface);
    if (lock) SDL_LockSurface(surface);
    const int pitch = surface->pitch / 4;
    const uint32_t* base = static_cast<const uint32_t*>(surface->pixels) + src.y * pitch + src.x;
    const float inv = 1.0f / float(n * n);
    bool opaque = true;
    for (int j = 0; j < h; ++j) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + j * out->pitch);
        for (int i = 0; i < w; ++i) {
            Premul acc;
            for (int sj = 0; sj < n; ++sj) {
                for (int si = 0; si < n; ++si) {
                    const float px = float(ox + i) + (float(si) + 0.5f) / float(n);
                    const float py = float(oy + j) + (float(sj) + 0.5f) / float(n);
                    const float u = i0 * px + i2 * py, v = i1 * px + i3 * py;
                    // Skipped samples still count in inv, which softens edges: 2 of 4 opaque
                    // samples inside give alpha 128.
                    if (u < 0 || v < 0 || u > float(src.w) || v > float(src.h)) continue;
                    const Premul s = sample(base, pitch, src.w, src.h, u, v);
                    acc.r += s.r;
                    acc.g += s.g;
                    acc.b += s.b;
                    acc.a += s.a;
                }
            }
            const float a = acc.a * inv;
            if (a < 254.5f) opaque = false;
            // Alpha would round to 0; leaving here also keeps the division below away from zero.
            if (a < 0.5f) {
                row[i] = 0;
                continue;
            }
            const float k = 1.0f / acc.a;
            auto chan = [](float c) { return uint32_t(std::clamp(std::lround(c), 0l, 255l)); };
            row[i] = chan(a) << 24 | chan(acc.r * k) << 16 | chan(acc.g * k) << 8 | chan(acc.b * k);
        }
    }
    if (lock) SDL_UnlockSurface(surface);
    const SDL_Rect solid = opaque ? SDL_Rect{0, 0, w, h} : solidRect(out);

    SdlTexturePtr tex(SDL_CreateTextureFromSurface(renderer_, out));
    if (!tex) return nullptr;
    Entry e{std::move(tex), ox, oy, w, h, frame, size_t(w) * size_t(h) * 4, opaque,
            solid.x, solid.y, solid.w, solid.h};
    // The lookup above found no such key, so emplace does insert and the total stays right.
    bytes_ += e.bytes;
    return &entries_.emplace(key, std::move(e)).first->second;
}

}  // namespace engine
