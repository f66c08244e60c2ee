// Packs rectangles into the smallest atlas of a fixed list of sizes (up to a limit).
#pragma once

#include <vector>

struct PackedRect {
    int w = 0, h = 0;  // asked size (padding included by the caller)
    int x = 0, y = 0;  // place found
};

class AtlasPacker {
public:
    // Tries power-of-two atlas sizes from 256 x 256 upward by area, up to
    // maxSide x maxSide. True with the rectangles placed and the atlas size chosen; false
    // when even the largest does not hold them all. Deterministic for the same input.
    static bool pack(std::vector<PackedRect>& rects, int maxSide, int& atlasW, int& atlasH);
};
