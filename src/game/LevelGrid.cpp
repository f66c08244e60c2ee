/*
 * Converts bricks between their forms: numeric kind ids, grids of ids, lists of placed bricks,
 * sprite names and layout text. Editing or checking goes from a grid through placeBricks() to a
 * list, and layoutText() writes that list out; gridFromLayout() goes back from text to a grid by
 * reading each sprite's name and position. The two directions share the word tables and the field
 * measures below, so a change to either affects writing and reading alike. A two-cell brick fills
 * both its cells with the same id, and placeBricks() pairs them up again.
 */
#include "game/LevelGrid.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace levelgrid {

namespace {

// A word's place in its table is the shape or colour number inside a kind id, so reordering the
// words renumbers the kinds.
const char* const SHAPE_WORDS[SHAPE_COUNT] = {"square", "rectangle", "circle", "stand"};
const char* const COLOUR_WORDS[COLOUR_COUNT] = {"blue", "green",  "orange",
                                                "pink", "violet", "yellow"};

// Where the compiler puts the cells: 16 columns of 44 points from x 32, rows hanging from
// the top bar at y 930, on a 768 x 1024 design area.
constexpr double DESIGN_W = 768.0, DESIGN_H = 1024.0;
// The top-left cell has its middle at x 32 + 22 = 54 and y 930 - 22 = 908; 16 columns end at x
// 736.
constexpr double CELL = 44.0, FIELD_LEFT = 32.0, FIELD_TOP = 930.0;

// The compiler writes its numbers rounded to 4 decimals; the same rounding keeps the
// bricks on the same points.
double round4(double v) {
    // Rounds by printing and reading back: 54 / 768 = 0.0703125 becomes 0.0703.
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", v);
    return std::strtod(text, nullptr);
}

nlohmann::json vec(double x, double y) { return nlohmann::json::array({round4(x), round4(y)}); }

}  // namespace

const char* shapeWord(int shape) {
    return shape >= 0 && shape < SHAPE_COUNT ? SHAPE_WORDS[shape] : "";
}

const char* colourWord(int colour) {
    // A grey kind carries colour -1 and gets its word through this fallback.
    return colour >= 0 && colour < COLOUR_COUNT ? COLOUR_WORDS[colour] : "grey";
}

int kindId(const Kind& k) {
    if (k.shape < 0 || k.shape >= SHAPE_COUNT) return -1;
    if (k.grey()) return FIRST_GREY + k.shape;
    if (k.colour >= COLOUR_COUNT || k.hits < 1 || k.hits > MAX_HITS) return -1;
    // Hits vary fastest, then colour, then shape, counted from 1. A green rectangle with 2 hits
    // has shape 1 and colour 1, so its id is 1 + (1 * 6 + 1) * MAX_HITS + 1. Greys follow as one
    // id per shape, and their hits are not looked at.
    return 1 + (k.shape * COLOUR_COUNT + k.colour) * MAX_HITS + (k.hits - 1);
}

// Undoes kindId() by division and remainder. An id outside both ranges comes back as a default
// Kind, which looks like any other result, so callers check the range first.
Kind kindOf(int id) {
    Kind k;
    if (id >= FIRST_GREY && id < KIND_COUNT) {
        k.shape = id - FIRST_GREY;
        k.colour = -1;
        k.hits = 0;
    } else if (id >= 1 && id < FIRST_GREY) {
        const int n = id - 1;
        k.hits = n % MAX_HITS + 1;
        k.colour = (n / MAX_HITS) % COLOUR_COUNT;
        k.shape = n / (MAX_HITS * COLOUR_COUNT);
    }
    return k;
}

bool isGreyKind(int id) { return id >= FIRST_GREY && id < KIND_COUNT; }

int kindWidth(int id) { return id > EMPTY && kindOf(id).shape == RECTANGLE ? 2 : 1; }

int kindHeight(int id) { return id > EMPTY && kindOf(id).shape == STAND ? 2 : 1; }

// Gives names such as "brick_circle_pink_03level" or "brick_square_grey". They also form the
// sprite's frame path and are parsed by kindFromName(), which needs exactly these words and the
// two-digit count.
std::string brickName(int id) {
    const Kind k = kindOf(id);
    std::string name = std::string("brick_") + shapeWord(k.shape) + "_" + colourWord(k.colour);
    if (!k.grey()) {
        char step[16];
        std::snprintf(step, sizeof step, "_%02dlevel", k.hits);
        name += step;
    }
    return name;
}

// Scans row by row from the top left, so a brick is met first at its top-left cell, and `taken`
// keeps its other cell from starting a second one. Four equal rectangle cells in a row give two
// bricks; three fail at the third. After a failure `out` is empty.
bool placeBricks(const Grid& grid, std::vector<Brick>& out, std::string* why) {
    out.clear();
    std::array<bool, CELLS> taken{};
    auto fail = [&](const std::string& what, int col, int row) {
        if (why)
            *why =
                what + " at column " + std::to_string(col + 1) + ", row " + std::to_string(row + 1);
        out.clear();
        return false;
    };
    for (int r = 0; r < ROWS; ++r) {
        for (int c = 0; c < COLUMNS; ++c) {
            const int id = grid.at(c, r);
            if (id == EMPTY || taken[r * COLUMNS + c]) continue;
            // Must come before the size lookups, which would treat an unknown id as a default
            // Kind.
            if (id >= KIND_COUNT) return fail("unknown brick kind " + std::to_string(id), c, r);
            const int w = kindWidth(id), h = kindHeight(id);
            if (w == 2 &&
                (c + 1 >= COLUMNS || grid.at(c + 1, r) != id || taken[r * COLUMNS + c + 1]))
                return fail("a rectangle without its right half", c, r);
            if (h == 2 &&
                (r + 1 >= ROWS || grid.at(c, r + 1) != id || taken[(r + 1) * COLUMNS + c]))
                return fail("a stand without its lower half", c, r);
            for (int dr = 0; dr < h; ++dr)
                for (int dc = 0; dc < w; ++dc) taken[(r + dr) * COLUMNS + c + dc] = true;
            out.push_back({id, c, r, w, h});
        }
    }
    return true;
}

std::string layoutText(const std::vector<Brick>& bricks, const std::string& rootName) {
    nlohmann::json children = nlohmann::json::array();
    for (const Brick& b : bricks) {
        // The position is the brick's middle, hence half its size. A rectangle at column 2, row 0
        // gets x = 32 + 44 * 3 = 164 and y = 930 - 22 = 908. Rows count downwards while y grows
        // upwards, so the row is subtracted.
        const double x = FIELD_LEFT + CELL * (b.col + b.width / 2.0);
        const double y = FIELD_TOP - CELL * (b.row + b.height / 2.0);
        const std::string name = brickName(b.kind);
        children.push_back({{"type", "sprite"},
                            {"name", name},
                            {"frame", "ipad/brick/" + name + ".png"},
                            {"anchor", vec(0.5, 0.5)},
                            {"position", vec(x, y)},
                            {"percentPosition", vec(x / DESIGN_W, y / DESIGN_H)}});
    }
    const nlohmann::json root = {{"type", "node"},
                                 {"name", rootName},
                                 {"anchor", vec(0, 0)},
                                 {"position", vec(0, 0)},
                                 {"size", vec(DESIGN_W, DESIGN_H)},
                                 {"children", children}};
    const nlohmann::json layout = {{"format", "tessellon-layout"}, {"version", 1}, {"root", root}};
    return layout.dump();
}

// Three kinds of answer: EMPTY for a sprite that is no brick, which the caller skips; -1 for a
// brick that no id describes, which makes the caller fail; otherwise the id.
int kindFromName(const std::string& name) {
    if (name.find("brick") == std::string::npos) return EMPTY;
    Kind k;
    k.shape = -1;
    for (int s = 0; s < SHAPE_COUNT && k.shape < 0; ++s)
        if (name.find(SHAPE_WORDS[s]) != std::string::npos) k.shape = s;
    if (k.shape < 0) return -1;
    k.colour = -1;
    // Greys leave here because their names carry no hit count to parse.
    if (name.find("grey") != std::string::npos) return kindId(k);
    for (int c = 0; c < COLOUR_COUNT && k.colour < 0; ++c)
        if (name.find(COLOUR_WORDS[c]) != std::string::npos) k.colour = c;
    if (k.colour < 0) return -1;
    // "_03level": the hits left, two digits.
    const size_t at = name.rfind("level");
    if (at == std::string::npos || at < 2 ||
        !std::isdigit(static_cast<unsigned char>(name[at - 1])) ||
        !std::isdigit(static_cast<unsigned char>(name[at - 2])))
        return -1;
    k.hits = (name[at - 2] - '0') * 10 + (name[at - 1] - '0');
    // A count of 00 or one above MAX_HITS is turned into -1 here.
    return kindId(k);
}

bool gridFromLayout(const std::string& text, Grid& out, std::string* why) {
    // Cleared first and filled child by child, so after a failure it may hold part of the layout.
    out = Grid{};
    // With exceptions turned off, broken text yields a discarded value that is no object and is
    // refused just below.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    auto fail = [&](const std::string& what) {
        if (why) *why = what;
        return false;
    };
    if (!j.is_object() || !j.contains("root") || !j["root"].is_object())
        return fail("not a layout");
    const nlohmann::json& root = j["root"];
    // A root without children is a valid layout with no bricks.
    if (!root.contains("children")) return true;
    if (!root["children"].is_array()) return fail("not a layout");
    for (const nlohmann::json& child : root["children"]) {
        if (!child.is_object() || !child.contains("name") || !child["name"].is_string()) continue;
        const int id = kindFromName(child["name"].get<std::string>());
        if (id == EMPTY) continue;
        if (id < 0) return fail(child["name"].get<std::string>() + " has no place in a level code");
        const nlohmann::json& p = child.contains("position") ? child["position"] : nlohmann::json();
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
            return fail("a brick without a position");
        // The reverse of layoutText(): x 164 gives (164 - 32) / 44 - 1 = column 2. Rounding to the
        // nearest cell absorbs the small error left by the four decimals.
        const double col = (p[0].get<double>() - FIELD_LEFT) / CELL - kindWidth(id) / 2.0;
        const double row = (FIELD_TOP - p[1].get<double>()) / CELL - kindHeight(id) / 2.0;
        const int c = static_cast<int>(std::lround(col)), r = static_cast<int>(std::lround(row));
        // Checks the whole brick, not just its top-left cell, so the writes below stay inside the
        // grid.
        if (c < 0 || r < 0 || c + kindWidth(id) > COLUMNS || r + kindHeight(id) > ROWS)
            return fail("a brick off the grid");
        for (int dr = 0; dr < kindHeight(id); ++dr)
            for (int dc = 0; dc < kindWidth(id); ++dc) out.set(c + dc, r + dr, id);
    }
    return true;
}

bool parseRows(const std::string& rows, const std::vector<std::pair<char, int>>& legend, Grid& out,
               std::string* why) {
    out = Grid{};
    int row = 0;
    size_t at = 0;
    int line = 0;
    // The bound includes the end so that a last line without a newline is handled too; `at` then
    // moves past the size and the loop stops.
    while (at <= rows.size()) {
        size_t end = rows.find('\n', at);
        if (end == std::string::npos) end = rows.size();
        std::string text = rows.substr(at, end - at);
        at = end + 1;
        ++line;
        const size_t first = text.find_first_not_of(" \t\r");
        // Blank lines are skipped but still counted, so the line number in a message matches the
        // text while `row` counts real rows only.
        if (first == std::string::npos) continue;
        text = text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
        auto fail = [&](const std::string& what) {
            if (why) *why = "line " + std::to_string(line) + ": " + what;
            return false;
        };
        if (text.size() != COLUMNS + 2 || text.front() != '|' || text.back() != '|')
            return fail("a row is 16 cells between two bars");
        if (row >= ROWS) return fail("more than 12 rows");
        for (int c = 0; c < COLUMNS; ++c) {
            const char ch = text[c + 1];
            // Tested before the legend, so a legend entry for '.' has no effect.
            if (ch == '.') continue;
            int id = -1;
            // The search runs to the end of the legend: when a character is listed twice, the
            // later entry wins.
            for (const auto& [key, kind] : legend)
                if (key == ch) id = kind;
            if (id <= EMPTY || id >= KIND_COUNT)
                return fail(std::string("'") + ch + "' is not in the legend");
            out.set(c, row, id);
        }
        ++row;
    }
    // Fewer than ROWS rows are accepted and the rest stays empty. Whether two-cell bricks have
    // both halves is left to placeBricks().
    return true;
}

}  // namespace levelgrid
