// The static check over a grid: a level needs a breakable brick, and no breakable brick may
// be walled in by grey bricks where no ball can reach it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/LevelCheck.h"
#include "game/LevelGrid.h"

namespace {

using levelcheck::Cell;
using namespace levelgrid;

// Draws small levels as text, runs the level check on them and compares its answer with the bricks
// expected to be sealed. The helper turns the rows into a grid through this legend, and the table
// in the test pairs a drawing with its result. A drawn row holds 16 cells between two bars, and a
// Cell is column then row, counted from 0 after the opening bar.
const std::vector<std::pair<char, int>> kLegend = {
    {'b', kindId({SQUARE, 0, 1})},  {'r', kindId({RECTANGLE, 3, 2})},  {'s', kindId({STAND, 4, 3})},
    {'#', kindId({SQUARE, -1, 0})}, {'=', kindId({RECTANGLE, -1, 0})}, {'|', 0},
};

// A function that returns a value cannot use ASSERT, so a drawing that fails to parse is reported
// with its reason and the test goes on with the grid as parseRows left it.
Grid grid(const std::string& rows) {
    Grid g;
    std::string why;
    EXPECT_TRUE(parseRows(rows, kLegend, g, &why)) << why;
    return g;
}

TEST(LevelCheck, FindsTheBricksNoBallCanReach) {
    struct Case {
        const char* what;
        std::string rows;
        bool noBreakable;
        // A brick of two cells is listed once, by its left cell: rr in columns 7 and 8 gives {7,
        // 0}.
        std::vector<Cell> sealed;
    } cases[] = {
        {"one brick in the open", "|.......b........|", false, {}},
        {"an empty grid", "", true, {}},
        {"grey bricks only", "|###.............|", true, {}},
        {"a brick boxed in by grey",
         "|.###............|\n"
         "|.#b#............|\n"
         "|.###............|",
         false,
         {{2, 1}}},
        {"a box against the top and the left wall",
         "|b#..............|\n"
         "|##..............|",
         false,
         {{0, 0}}},
        {"a gap of one cell lets the ball in",
         "|.###............|\n"
         "|.#b#............|\n"
         "|.#.#............|",
         false,
         {}},
        {"grey corners touching diagonally hold",
         "|.#b#............|\n"
         "|..#.............|",
         false,
         {{2, 0}}},
        {"behind breakable bricks is reachable: they go",
         "|bbbbbbbbbbbbbbbb|\n"
         "|bbbbbbbbbbbbbbbb|",
         false,
         {}},
        {"a whole grey row seals what is above it",
         "|..b....rr.......|\n"
         "|================|",
         false,
         {{2, 0}, {7, 0}}},
        {"a stand reached by its lower half",
         "|.#s#............|\n"
         "|.#s.............|",
         false,
         {}},
        {"the last row sits on the open field",
         "|................|\n|................|\n|................|\n"
         "|................|\n|................|\n|................|\n"
         "|................|\n|................|\n|................|\n"
         "|................|\n|################|\n|#######b########|",
         false,
         {}},
    };
    for (const Case& c : cases) {
        const levelcheck::Result r = levelcheck::check(grid(c.rows));
        EXPECT_EQ(r.noBreakable, c.noBreakable) << c.what;
        // Vectors compare element by element, so the order of the sealed bricks counts too: {2, 0}
        // must come before {7, 0}.
        EXPECT_EQ(r.sealed, c.sealed) << c.what;
        EXPECT_EQ(r.ok(), !c.noBreakable && c.sealed.empty()) << c.what;
    }
}

}  // namespace
