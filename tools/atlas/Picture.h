// A picture in memory: straight (not premultiplied) RGBA, 8 bits per channel, rows from
// the top.
#pragma once

#include <cstdint>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes
};
