// A level layout as a grid of cells, the form the level compiler reads (docs/format-levels.md)
// and the editor and level codes use: 16 columns by 12 rows, each cell empty or holding a
// brick kind. A rectangle covers two cells side by side, a stand two cells one under the
// other; both cells hold the same kind, and cells pair up left to right, top to bottom.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace levelgrid {

inline constexpr int COLUMNS = 16;
inline constexpr int ROWS = 12;
inline constexpr int CELLS = COLUMNS * ROWS;

// Brick kinds, numbered for the grid: 0 is an empty cell, 1..72 the coloured bricks
// (shape, colour, hits), 73..76 the grey ones (one per shape).
enum Shape : int { SQUARE = 0, RECTANGLE = 1, CIRCLE = 2, STAND = 3 };
inline constexpr int SHAPE_COUNT = 4;
inline constexpr int COLOUR_COUNT = 6;
inline constexpr int MAX_HITS = 3;
inline constexpr int EMPTY = 0;
inline constexpr int FIRST_GREY = 1 + SHAPE_COUNT * COLOUR_COUNT * MAX_HITS;
inline constexpr int KIND_COUNT = FIRST_GREY + SHAPE_COUNT;  // kinds 0 .. KIND_COUNT-1

const char* shapeWord(int shape);
const char* colourWord(int colour);

struct Kind {
    int shape = SQUARE;
    int colour = 0;  // 0..5; -1 for grey
    int hits = 1;    // 1..3; 0 for grey
    bool grey() const { return colour < 0; }
};

// The number of a kind; -1 when out of range.
int kindId(const Kind& k);
// The kind of a number 1..KIND_COUNT-1 (an empty or unknown number gives a 1-hit blue square).
Kind kindOf(int id);
bool isGreyKind(int id);
// Cells the brick covers: 2x1 for a rectangle, 1x2 for a stand, else 1x1.
int kindWidth(int id);
int kindHeight(int id);
// "brick_square_blue_01level", "brick_stand_grey".
std::string brickName(int id);

struct Grid {
    std::array<uint8_t, CELLS> cells{};
    int at(int col, int row) const { return cells[row * COLUMNS + col]; }
    void set(int col, int row, int id) { cells[row * COLUMNS + col] = static_cast<uint8_t>(id); }
    bool operator==(const Grid&) const = default;
};

struct Brick {
    int kind = 0;
    int col = 0, row = 0;  // its top-left cell
    int width = 1, height = 1;
};

// Pairs the cells into bricks, in the order the level compiler writes them. False (with
// `why`) for an unknown kind number or a rectangle or stand without its second cell.
bool placeBricks(const Grid& grid, std::vector<Brick>& out, std::string* why = nullptr);

// The level layout file (tessellon-layout text) the level compiler writes for these bricks,
// its root named `rootName`.
std::string layoutText(const std::vector<Brick>& bricks, const std::string& rootName);

// The kind of a brick's name ("brick_rectangle_pink_02level"): 0 for a name that is no
// brick's, -1 for a brick the grid's kinds do not hold (another shape, colour or hits).
int kindFromName(const std::string& name);
// The grid of a level layout text (the compiler's output): each child named "brick..." is
// put at the cell its position falls on. False with `why` when the text is no layout or a
// brick lies off the grid.
bool gridFromLayout(const std::string& text, Grid& out, std::string* why = nullptr);

// Reads a small text grid: up to 12 rows of 16 characters between bars, '.' empty, each
// other character looked up in `legend` (character -> kind number). For fixtures and the
// level tool's round trip; false with `why` on a malformed row or an unknown character.
bool parseRows(const std::string& rows, const std::vector<std::pair<char, int>>& legend, Grid& out,
               std::string* why = nullptr);

}  // namespace levelgrid
