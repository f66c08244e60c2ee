/*
 * Decides on the grid alone whether a level can be won. The grid is first turned into bricks, and
 * the grey ones are marked as walls. A breadth-first flood then spreads upwards from the last row,
 * and each breakable brick that it never touches is reported as sealed.
 */
#include "game/LevelCheck.h"

#include <array>

namespace levelcheck {

Result check(const levelgrid::Grid& grid) {
    using namespace levelgrid;
    Result result;
    std::vector<Brick> bricks;
    if (!placeBricks(grid, bricks)) {
        // Unpaired cells: each is its own brick, so the check still says something.
        bricks.clear();
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c < COLUMNS; ++c)
                if (grid.at(c, r) != EMPTY) bricks.push_back({grid.at(c, r), c, r, 1, 1});
    }
    std::array<bool, CELLS> wall{};
    bool breakable = false;
    for (const Brick& b : bricks) {
        if (!isGreyKind(b.kind)) {
            breakable = true;
            continue;
        }
        // Marks both cells of a two-cell brick, or the flood would leak through its second half.
        for (int dr = 0; dr < b.height; ++dr)
            for (int dc = 0; dc < b.width; ++dc) wall[(b.row + dr) * COLUMNS + b.col + dc] = true;
    }
    result.noBreakable = !breakable;

    // A flood from the open field under the last row, through every cell that is no wall.
    std::array<bool, CELLS> seen{};
    std::array<int, CELLS> todo{};
    // A cell is marked as seen when it is queued, not when it is taken out, so it enters once at
    // most and CELLS slots are enough.
    int head = 0, tail = 0;
    for (int c = 0; c < COLUMNS; ++c) {
        const int i = (ROWS - 1) * COLUMNS + c;
        if (!wall[i]) {
            seen[i] = true;
            todo[tail++] = i;
        }
    }
    while (head < tail) {
        const int i = todo[head++];
        const int r = i / COLUMNS, c = i % COLUMNS;
        const int next[4][2] = {{c, r + 1}, {c, r - 1}, {c + 1, r}, {c - 1, r}};
        for (const auto& [nc, nr] : next) {
            if (nc < 0 || nc >= COLUMNS || nr < 0 || nr >= ROWS) continue;
            const int j = nr * COLUMNS + nc;
            if (seen[j] || wall[j]) continue;
            seen[j] = true;
            todo[tail++] = j;
        }
    }
    for (const Brick& b : bricks) {
        if (isGreyKind(b.kind)) continue;
        bool reached = false;
        // One flooded cell is enough: a two-cell brick counts as reached when either half is.
        for (int dr = 0; dr < b.height; ++dr)
            for (int dc = 0; dc < b.width; ++dc)
                reached = reached || seen[(b.row + dr) * COLUMNS + b.col + dc];
        if (!reached) result.sealed.push_back({b.col, b.row});
    }
    return result;
}

}  // namespace levelcheck
