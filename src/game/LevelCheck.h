// Whether a level layout can be won, checked on the grid alone (no play): it needs a
// breakable brick, and every breakable brick must be reachable by a ball coming up from
// the open field below the grid. Grey bricks are the only walls (breakable ones go in
// time); a ball fits through one open cell but not between two grey cells that touch only
// at a corner. The same rules as the level compiler's.
#pragma once

#include <vector>

#include "game/LevelGrid.h"

namespace levelcheck {

struct Cell {
    int col = 0, row = 0;
    bool operator==(const Cell&) const = default;
};

struct Result {
    bool noBreakable = false;  // not a single brick to break
    // Top-left cells of the breakable bricks no ball can reach, in grid order.
    std::vector<Cell> sealed;
    bool ok() const { return !noBreakable && sealed.empty(); }
};

// Checks a grid whose cells pair up into bricks (levelgrid::placeBricks); cells that do
// not pair are taken one by one.
Result check(const levelgrid::Grid& grid);

}  // namespace levelcheck
