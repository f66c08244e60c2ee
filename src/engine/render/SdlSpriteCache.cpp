#include "engine/render/internal/SdlSpriteCache.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

namespace {

constexpr float kMatrixStep = 4096.0f;
constexpr size_t kBudgetBytes = size_t(48) << 20;
constexpr uint64_t kUnusedFrames = 600;  // ten seconds at 60 frames per second
constexpr int kMaxSide = 4096;           // larger results are drawn by SDL directly

struct Premul {
    float r = 0, g = 0, b = 0, a = 0;
};

// Bilinear sample of the rectangle at (u, v) (pixels from its top left, centres at .5),
// taps clamped to the rectangle so that neighbours in the atlas never bleed in.
inline Premul sample(const uint32_t* base, int pitch, int w, int h, float u, float v) {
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

// One output pixel from the premultiplied sum of its samples.
inline uint32_t packPixel(const Premul& acc, float inv, bool& opaque) {
    const float a = acc.a * inv;
    if (a < 254.5f) opaque = false;
    if (a < 0.5f) return 0;
    const float k = 1.0f / acc.a;
    auto chan = [](float c) { return uint32_t(std::clamp(std::lround(c), 0l, 255l)); };
    return chan(a) << 24 | chan(acc.r * k) << 16 | chan(acc.g * k) << 8 | chan(acc.b * k);
}

// The taps of one output column (or row) of a picture resampled without a turn: for each of
// its n samples the two bilinear neighbours and their weights, as the general path takes
// them (samples that fall outside the rectangle are left out).
struct Tap {
    int at;
    float weight;
};

void axisTaps(int outStart, int outCount, float inverse, int n, int size, std::vector<int>& first,
              std::vector<Tap>& taps) {
    first.assign(size_t(outCount) + 1, 0);
    taps.clear();
    for (int i = 0; i < outCount; ++i) {
        first[size_t(i)] = int(taps.size());
        for (int si = 0; si < n; ++si) {
            const float p = float(outStart + i) + (float(si) + 0.5f) / float(n);
            const float u = inverse * p;
            if (u < 0 || u > float(size)) continue;
            const float fu = u - 0.5f;
            const int iu = int(std::floor(fu));
            const float tu = fu - float(iu);
            taps.push_back({std::clamp(iu, 0, size - 1), 1 - tu});
            taps.push_back({std::clamp(iu + 1, 0, size - 1), tu});
        }
    }
    first[size_t(outCount)] = int(taps.size());
}

// Below this many pixels an opaque rectangle is not worth a texture of its own.
constexpr int kMinSolidArea = 64 * 64;

// The rectangle `part` of `from` as a texture of its own, in `format`, drawn with `blend`.
SdlTexturePtr solidTexture(SDL_Renderer* renderer, SDL_Surface* from, const SDL_Rect& part,
                           uint32_t format, SDL_BlendMode blend) {
    SdlTexturePtr tex(
        SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STATIC, part.w, part.h));
    if (!tex) return nullptr;
    const SurfacePtr conv(SDL_CreateRGBSurfaceWithFormat(0, part.w, part.h, 32, format));
    bool ok = conv && SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE) == 0;
    SDL_Rect src = part;
    ok = ok && SDL_BlitSurface(from, &src, conv.get(), nullptr) == 0;
    ok = ok && SDL_UpdateTexture(tex.get(), nullptr, conv->pixels, conv->pitch) == 0;
    if (!ok) return nullptr;
    SDL_SetTextureBlendMode(tex.get(), blend);
    return tex;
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

// A resampling under way: the result's rows are made a few at a time when a scene about
// to be shown is prepared ahead.
struct SdlSpriteCache::Job {
    Key key{};
    SDL_Surface* surface = nullptr;  // the picture's pixels (owned by its texture)
    SurfacePtr out;
    int ox = 0, oy = 0, w = 0, h = 0, n = 1;
    float i0 = 0, i1 = 0, i2 = 0, i3 = 0;
    bool axisAligned = false;
    // Without a turn: the taps of every column and row, and one row of source sums.
    std::vector<int> colFirst, rowFirst;
    std::vector<Tap> colTaps, rowTaps;
    int lo = 0, hi = -1;
    std::vector<Premul> line;
    int nextRow = 0;
    bool opaque = true;
};

bool SdlSpriteCache::Key::operator==(const Key& o) const {
    return texture == o.texture && x == o.x && y == o.y && w == o.w && h == o.h &&
           std::equal(l, l + 4, o.l);
}

size_t SdlSpriteCache::KeyHash::operator()(const Key& k) const {
    size_t h = std::hash<const void*>()(k.texture);
    auto mix = [&h](int64_t v) {
        h ^= std::hash<int64_t>()(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    };
    mix(k.x);
    mix(k.y);
    mix(k.w);
    mix(k.h);
    for (int32_t v : k.l) mix(v);
    return h;
}

SdlSpriteCache::SdlSpriteCache(SDL_Renderer* renderer, uint32_t targetFormat)
    : renderer_(renderer), targetFormat_(targetFormat) {}

SdlSpriteCache::~SdlSpriteCache() = default;

void SdlSpriteCache::drop(std::unordered_map<Key, Entry, KeyHash>::iterator it) {
    bytes_ -= it->second.bytes;  // the entry's textures go with it
    entries_.erase(it);
}

void SdlSpriteCache::forget(const Texture* texture) {
    if (job_ && job_->key.texture == texture) job_.reset();
    for (auto it = entries_.begin(); it != entries_.end();) {
        auto next = std::next(it);
        if (it->first.texture == texture) drop(it);
        it = next;
    }
}

void SdlSpriteCache::trim(uint64_t frame) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        auto next = std::next(it);
        if (it->second.lastUsed + kUnusedFrames < frame) drop(it);
        it = next;
    }
    while (bytes_ > kBudgetBytes && !entries_.empty()) {
        auto oldest = std::min_element(entries_.begin(), entries_.end(), [](auto& a, auto& b) {
            return a.second.lastUsed < b.second.lastUsed;
        });
        drop(oldest);
    }
}

SdlSpriteCache::Key SdlSpriteCache::keyOf(const Texture* texture, const SDL_Rect& src,
                                          const float l[4]) {
    Key key{texture, src.x, src.y, src.w, src.h, {}};
    for (int i = 0; i < 4; ++i) key.l[i] = int32_t(std::lround(l[i] * kMatrixStep));
    return key;
}

std::unique_ptr<SdlSpriteCache::Job> SdlSpriteCache::start(const Key& key, SDL_Surface* surface) {
    const int sw = key.w, sh = key.h;
    // The quantised matrix is the one drawn, so every use of the key looks the same.
    const float m0 = float(key.l[0]) / kMatrixStep, m1 = float(key.l[1]) / kMatrixStep;
    const float m2 = float(key.l[2]) / kMatrixStep, m3 = float(key.l[3]) / kMatrixStep;
    const float det = m0 * m3 - m2 * m1;
    if (std::fabs(det) < 1e-6f || sw <= 0 || sh <= 0) return nullptr;

    // Where the rectangle's corners land: the result's size and offset.
    const float cx[4] = {0, m0 * float(sw), m2 * float(sh), m0 * float(sw) + m2 * float(sh)};
    const float cy[4] = {0, m1 * float(sw), m3 * float(sh), m1 * float(sw) + m3 * float(sh)};
    auto job = std::make_unique<Job>();
    job->key = key;
    job->surface = surface;
    job->ox = int(std::floor(*std::min_element(cx, cx + 4) + 1e-3f));
    job->oy = int(std::floor(*std::min_element(cy, cy + 4) + 1e-3f));
    job->w = int(std::ceil(*std::max_element(cx, cx + 4) - 1e-3f)) - job->ox;
    job->h = int(std::ceil(*std::max_element(cy, cy + 4) - 1e-3f)) - job->oy;
    if (job->w <= 0 || job->h <= 0 || job->w > kMaxSide || job->h > kMaxSide) return nullptr;

    // Frame pixel -> source pixel, and how many samples a pixel needs when shrinking.
    job->i0 = m3 / det, job->i1 = -m1 / det, job->i2 = -m2 / det, job->i3 = m0 / det;
    const float stretch = std::max(std::hypot(job->i0, job->i1), std::hypot(job->i2, job->i3));
    job->n = std::clamp(int(std::ceil(stretch - 1e-3f)), 1, 4);
    job->axisAligned = key.l[1] == 0 && key.l[2] == 0;
    if (job->axisAligned) {
        axisTaps(job->ox, job->w, job->i0, job->n, sw, job->colFirst, job->colTaps);
        axisTaps(job->oy, job->h, job->i3, job->n, sh, job->rowFirst, job->rowTaps);
        job->lo = sw;
        for (const Tap& t : job->colTaps)
            job->lo = std::min(job->lo, t.at), job->hi = std::max(job->hi, t.at);
        job->line.resize(size_t(std::max(0, job->hi - job->lo + 1)));
    }
    job->out.reset(SDL_CreateRGBSurfaceWithFormat(0, job->w, job->h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!job->out) return nullptr;
    return job;
}

bool SdlSpriteCache::run(Job& job, const Deadline* deadline) {
    SDL_Surface* surface = job.surface;
    const bool lock = SDL_MUSTLOCK(surface);
    if (lock) SDL_LockSurface(surface);
    const int pitch = surface->pitch / 4;
    const uint32_t* base =
        static_cast<const uint32_t*>(surface->pixels) + job.key.y * pitch + job.key.x;
    const int sw = job.key.w, sh = job.key.h, n = job.n;
    const float inv = 1.0f / float(n * n);
    for (; job.nextRow < job.h; ++job.nextRow) {
        if (deadline && (job.nextRow & 7) == 0 && std::chrono::steady_clock::now() >= *deadline)
            break;
        const int j = job.nextRow;
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(job.out->pixels) +
                                                j * job.out->pitch);
        if (job.axisAligned) {
            // Without a turn the weights of a sample are a column weight times a row
            // weight: the row's source rows are summed once, then each pixel sums along it.
            std::fill(job.line.begin(), job.line.end(), Premul{});
            for (int k = job.rowFirst[size_t(j)]; k < job.rowFirst[size_t(j) + 1]; ++k) {
                const Tap& ty = job.rowTaps[size_t(k)];
                const uint32_t* src = base + ty.at * pitch;
                for (int x = job.lo; x <= job.hi; ++x) {
                    const uint32_t px = src[x];
                    const float a = float(px >> 24) * ty.weight;
                    Premul& p = job.line[size_t(x - job.lo)];
                    p.a += a;
                    p.r += float((px >> 16) & 0xFF) * a;
                    p.g += float((px >> 8) & 0xFF) * a;
                    p.b += float(px & 0xFF) * a;
                }
            }
            for (int i = 0; i < job.w; ++i) {
                Premul acc;
                for (int k = job.colFirst[size_t(i)]; k < job.colFirst[size_t(i) + 1]; ++k) {
                    const Tap& tx = job.colTaps[size_t(k)];
                    const Premul& p = job.line[size_t(tx.at - job.lo)];
                    acc.a += p.a * tx.weight;
                    acc.r += p.r * tx.weight;
                    acc.g += p.g * tx.weight;
                    acc.b += p.b * tx.weight;
                }
                row[i] = packPixel(acc, inv, job.opaque);
            }
            continue;
        }
        for (int i = 0; i < job.w; ++i) {
            Premul acc;
            for (int sj = 0; sj < n; ++sj) {
                for (int si = 0; si < n; ++si) {
                    const float px = float(job.ox + i) + (float(si) + 0.5f) / float(n);
                    const float py = float(job.oy + j) + (float(sj) + 0.5f) / float(n);
                    const float u = job.i0 * px + job.i2 * py, v = job.i1 * px + job.i3 * py;
                    if (u < 0 || v < 0 || u > float(sw) || v > float(sh)) continue;
                    const Premul s = sample(base, pitch, sw, sh, u, v);
                    acc.r += s.r;
                    acc.g += s.g;
                    acc.b += s.b;
                    acc.a += s.a;
                }
            }
            row[i] = packPixel(acc, inv, job.opaque);
        }
    }
    if (lock) SDL_UnlockSurface(surface);
    return job.nextRow >= job.h;
}

const SdlSpriteCache::Entry* SdlSpriteCache::finish(Job& job, uint64_t frame) {
    const int w = job.w, h = job.h;
    const SDL_Rect solid = job.opaque ? SDL_Rect{0, 0, w, h} : solidRect(job.out.get());
    Entry e;
    e.ox = job.ox, e.oy = job.oy, e.w = w, e.h = h, e.lastUsed = frame, e.opaque = job.opaque;
    e.solidX = solid.x, e.solidY = solid.y, e.solidW = solid.w, e.solidH = solid.h;
    if (solid.w * solid.h >= kMinSolidArea && targetFormat_ != SDL_PIXELFORMAT_ARGB8888)
        e.solid = solidTexture(renderer_, job.out.get(), solid, targetFormat_, SDL_BLENDMODE_NONE);
    if (e.solid) {
        // The inside has its own texture: only the edges around it are kept with alpha.
        const SDL_Rect strips[4] = {{0, 0, w, solid.y},
                                    {0, solid.y + solid.h, w, h - solid.y - solid.h},
                                    {0, solid.y, solid.x, solid.h},
                                    {solid.x + solid.w, solid.y, w - solid.x - solid.w, solid.h}};
        bool ok = true;
        e.bytes = size_t(solid.w) * size_t(solid.h) * 4;
        for (int i = 0; i < 4; ++i) {
            const SDL_Rect& s = strips[i];
            e.stripX[i] = s.x, e.stripY[i] = s.y, e.stripW[i] = s.w, e.stripH[i] = s.h;
            if (s.w <= 0 || s.h <= 0) continue;
            e.strips[i] = solidTexture(renderer_, job.out.get(), s, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_BLENDMODE_BLEND);
            ok = ok && e.strips[i] != nullptr;
            e.bytes += size_t(s.w) * size_t(s.h) * 4;
        }
        if (!ok) {
            e.solid.reset();
            for (SdlTexturePtr& s : e.strips) s.reset();
        }
    }
    if (!e.solid) {
        e.texture.reset(SDL_CreateTextureFromSurface(renderer_, job.out.get()));
        if (!e.texture) return nullptr;
        e.bytes = size_t(w) * size_t(h) * 4;
    }
    bytes_ += e.bytes;
    return &entries_.emplace(job.key, std::move(e)).first->second;
}

const SdlSpriteCache::Entry* SdlSpriteCache::get(const Texture* texture, SDL_Surface* surface,
                                                 const SDL_Rect& src, const float l[4],
                                                 uint64_t frame) {
    const Key key = keyOf(texture, src, l);
    if (auto it = entries_.find(key); it != entries_.end()) {
        it->second.lastUsed = frame;
        return &it->second;
    }
    // One prepared ahead but not finished is finished now.
    std::unique_ptr<Job> job;
    if (job_ && job_->key == key)
        job = std::move(job_);
    else
        job = start(key, surface);
    if (!job) return nullptr;
    run(*job, nullptr);
    return finish(*job, frame);
}

bool SdlSpriteCache::prepare(const Texture* texture, SDL_Surface* surface, const SDL_Rect& src,
                             const float l[4], uint64_t frame, const Deadline& deadline) {
    const Key key = keyOf(texture, src, l);
    if (auto it = entries_.find(key); it != entries_.end()) {
        it->second.lastUsed = frame;
        return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!job_ || !(job_->key == key)) {
        job_ = start(key, surface);
        if (!job_) return true;  // nothing that can be made ahead
    }
    if (!run(*job_, &deadline)) return false;
    std::unique_ptr<Job> done = std::move(job_);
    finish(*done, frame);
    return true;
}

}  // namespace engine
