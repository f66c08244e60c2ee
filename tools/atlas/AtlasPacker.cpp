/*
 * Looks for the smallest atlas, with power-of-two sides from 256 up, into which stb_rect_pack can
 * fit every rectangle. Positions and atlas size are written only on success, so a false return
 * leaves the caller's values as they were.
 */
#include "AtlasPacker.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>

bool AtlasPacker::pack(std::vector<PackedRect>& rects, int maxSide, int& atlasW, int& atlasH) {
    // Candidate sizes by growing area; the squarest first at equal area, then wide before tall.
    std::vector<std::pair<int, int>> sizes;
    for (int w = 256; w <= maxSide; w *= 2)
        for (int h = 256; h <= maxSide; h *= 2) sizes.emplace_back(w, h);
    // From 256 x 256 the order goes on with 512 x 256, 256 x 512, 512 x 512 and then 1024 x 256,
    // which has the same area as the square before it.
    std::sort(sizes.begin(), sizes.end(), [](auto a, auto b) {
        long areaA = static_cast<long>(a.first) * a.second,
             areaB = static_cast<long>(b.first) * b.second;
        if (areaA != areaB) return areaA < areaB;
        int skewA = std::abs(a.first - a.second), skewB = std::abs(b.first - b.second);
        if (skewA != skewB) return skewA < skewB;
        return a.first > b.first;
    });
    for (auto [w, h] : sizes) {
        // With as many nodes as the target is wide, stb_rect_pack need not round widths up.
        std::vector<stbrp_node> nodes(static_cast<size_t>(w));
        stbrp_context ctx;
        stbrp_init_target(&ctx, w, h, nodes.data(), static_cast<int>(nodes.size()));
        std::vector<stbrp_rect> r(rects.size());
        for (size_t i = 0; i < rects.size(); ++i) {
            r[i].id = static_cast<int>(i);
            r[i].w = rects[i].w;
            r[i].h = rects[i].h;
        }
        // The result is 1 only if every rectangle was placed; otherwise the next size starts
        // afresh.
        if (stbrp_pack_rects(&ctx, r.data(), static_cast<int>(r.size())) == 1) {
            for (const auto& p : r) {
                rects[static_cast<size_t>(p.id)].x = p.x;
                rects[static_cast<size_t>(p.id)].y = p.y;
            }
            atlasW = w;
            atlasH = h;
            return true;
        }
    }
    return false;
}
