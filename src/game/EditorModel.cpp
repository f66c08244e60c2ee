/*
 * Edits a level grid by reading it as a list of whole bricks, changing the list and writing a new
 * grid from it. A stroke runs through strokeBegin, strokeMove and strokeEnd, changing the grid as
 * it goes; the grid saved at its start becomes one undo step at the end. The other edits save the
 * old grid themselves and hand it to commit, which ignores an edit that changed nothing. Undo and
 * redo pass whole grids between two stacks.
 */
#include "game/EditorModel.h"

#include <algorithm>

using namespace levelgrid;

namespace {

bool inGrid(int col, int row) { return col >= 0 && col < COLUMNS && row >= 0 && row < ROWS; }

std::vector<Brick> bricksOf(const Grid& grid) {
    std::vector<Brick> bricks;
    placeBricks(grid, bricks);
    return bricks;
}

// Every cell of a brick gets its kind. Where bricks overlap the later one wins, so callers remove
// overlapped bricks first.
Grid gridOf(const std::vector<Brick>& bricks) {
    Grid grid;
    for (const Brick& b : bricks)
        for (int dr = 0; dr < b.height; ++dr)
            for (int dc = 0; dc < b.width; ++dc) grid.set(b.col + dc, b.row + dr, b.kind);
    return grid;
}

// Edges that only touch do not overlap: a brick on columns 2 and 3 is clear of a box starting at
// column 4, since 4 < 2 + 2 fails.
bool overlaps(const Brick& b, int col, int row, int cols, int rows) {
    return b.col < col + cols && col < b.col + b.width && b.row < row + rows &&
           row < b.row + b.height;
}

}  // namespace

EditorModel& EditorModel::instance() {
    static EditorModel model;
    return model;
}

void EditorModel::reset() { *this = EditorModel(); }

// EMPTY and unknown kinds are ignored, and the earlier choice stays.
void EditorModel::setKind(int kind) {
    if (kind > EMPTY && kind < KIND_COUNT) kind_ = kind;
}

void EditorModel::load(const Grid& grid) {
    const Grid before = grid_;
    grid_ = grid;
    // Cells that do not pair are no bricks.
    grid_ = gridOf(bricksOf(grid_));
    selection_ = {};
    commit(before);
}

// `before` is the grid as it was ahead of the edit. A new edit clears redo_, whose grids followed
// from a state now left behind.
void EditorModel::commit(const Grid& before) {
    if (before == grid_) return;
    undo_.push_back(before);
    if (undo_.size() > HISTORY) undo_.pop_front();
    redo_.clear();
}

// A brick goes whole even when the box covers just one of its two cells.
void EditorModel::clearBox(int col, int row, int cols, int rows) {
    std::vector<Brick> bricks = bricksOf(grid_);
    std::erase_if(bricks, [&](const Brick& b) { return overlaps(b, col, row, cols, rows); });
    grid_ = gridOf(bricks);
}

// Dragging a two-wide kind cell by cell along an empty row from column 4 lays a brick on 4 and 5,
// skips 5, then lays the next on 6 and 7.
void EditorModel::paintCell(int col, int row) {
    const int w = kindWidth(kind_), h = kindHeight(kind_);
    // A two-cell brick at the last column or row is drawn one cell in.
    col = std::min(col, COLUMNS - w);
    row = std::min(row, ROWS - h);
    // A cell already under a brick of this kind is left alone: a drag of two-cell bricks
    // lays them side by side instead of each taking the last one's place.
    for (const Brick& b : bricksOf(grid_))
        if (b.kind == kind_ && overlaps(b, col, row, 1, 1)) return;
    clearBox(col, row, w, h);
    std::vector<Brick> bricks = bricksOf(grid_);
    bricks.push_back({kind_, col, row, w, h});
    grid_ = gridOf(bricks);
}

void EditorModel::eraseCell(int col, int row) { clearBox(col, row, 1, 1); }

// A press outside the grid starts no stroke, whereas strokeMove clamps, so a finger sliding off
// the edge keeps working along the border.
void EditorModel::strokeBegin(int col, int row) {
    if (!inGrid(col, row)) return;
    stroking_ = true;
    strokeStart_ = grid_;
    anchorCol_ = lastCol_ = col;
    anchorRow_ = lastRow_ = row;
    switch (tool_) {
        case Tool::Paint:
            paintCell(col, row);
            break;
        case Tool::Erase:
            eraseCell(col, row);
            break;
        case Tool::Select:
            selection_ = {col, row, 1, 1};
            break;
        case Tool::Paste:
            // pasteAt commits its own step, so the stroke ends here and later moves do nothing.
            // The tool returns to Paint even if nothing was pasted.
            stroking_ = false;
            pasteAt(col, row);
            tool_ = Tool::Paint;
            break;
    }
}

void EditorModel::strokeMove(int col, int row) {
    if (!stroking_) return;
    col = std::clamp(col, 0, COLUMNS - 1);
    row = std::clamp(row, 0, ROWS - 1);
    if (tool_ == Tool::Paint || tool_ == Tool::Erase) {
        // A quick finger skips cells between two moves: every cell on the way counts.
        const int steps = std::max(std::abs(col - lastCol_), std::abs(row - lastRow_));
        // From (2,3) to (6,5) takes 4 steps: columns 3, 4, 5, 6 with rows 3, 4, 4, 5. The starting
        // cell was already handled, and with no movement the loop, and its division by steps, is
        // skipped.
        for (int i = 1; i <= steps; ++i) {
            const int c = lastCol_ + (col - lastCol_) * i / steps;
            const int r = lastRow_ + (row - lastRow_) * i / steps;
            if (tool_ == Tool::Paint)
                paintCell(c, r);
            else
                eraseCell(c, r);
        }
        lastCol_ = col;
        lastRow_ = row;
    } else if (tool_ == Tool::Select) {
        // Both end cells count: from column 5 back to column 2 gives col 2 and cols 4.
        selection_ = {std::min(col, anchorCol_), std::min(row, anchorRow_),
                      std::abs(col - anchorCol_) + 1, std::abs(row - anchorRow_) + 1};
    }
}

// A selecting stroke leaves the grid equal to strokeStart_, so commit records nothing.
void EditorModel::strokeEnd() {
    if (!stroking_) return;
    stroking_ = false;
    commit(strokeStart_);
}

// With a selection, the earlier copy is lost even if no brick fits; without one it is kept.
bool EditorModel::copy() {
    if (selection_.empty()) return false;
    copied_.clear();
    for (const Brick& b : bricksOf(grid_)) {
        if (selection_.contains(b.col, b.row) &&
            selection_.contains(b.col + b.width - 1, b.row + b.height - 1)) {
            Brick rel = b;
            rel.col -= selection_.col;
            rel.row -= selection_.row;
            copied_.push_back(rel);
        }
    }
    return !copied_.empty();
}

bool EditorModel::pasteAt(int col, int row) {
    if (copied_.empty() || !inGrid(col, row)) return false;
    const Grid before = grid_;
    for (const Brick& rel : copied_) {
        const int c = col + rel.col, r = row + rel.row;
        // Offsets are never negative, so only the right and bottom edges can be crossed.
        if (c + rel.width > COLUMNS || r + rel.height > ROWS) continue;
        // Cleared brick by brick, so gaps in the copied pattern leave what lies under them.
        clearBox(c, r, rel.width, rel.height);
        std::vector<Brick> bricks = bricksOf(grid_);
        bricks.push_back({rel.kind, c, r, rel.width, rel.height});
        grid_ = gridOf(bricks);
    }
    commit(before);
    return true;
}

void EditorModel::mirror() {
    const Grid before = grid_;
    const Rect box = selection_.empty() ? Rect{0, 0, COLUMNS, ROWS} : selection_;
    std::vector<Brick> moved, stayed;
    for (Brick b : bricksOf(grid_)) {
        const bool inside =
            box.contains(b.col, b.row) && box.contains(b.col + b.width - 1, b.row + b.height - 1);
        if (inside) {
            // The gap on the left becomes the gap on the right: in a box of columns 2 to 7, a
            // two-wide brick at 3 moves to 2 + 8 - 5 = 5, one cell from either edge before and
            // after.
            b.col = box.col + (box.col + box.cols) - (b.col + b.width);
            moved.push_back(b);
        } else {
            stayed.push_back(b);
        }
    }
    // A brick reaching into the selection from outside gives way to a mirrored one.
    std::erase_if(stayed, [&](const Brick& s) {
        return std::any_of(moved.begin(), moved.end(), [&](const Brick& m) {
            return overlaps(s, m.col, m.row, m.width, m.height);
        });
    });
    stayed.insert(stayed.end(), moved.begin(), moved.end());
    grid_ = gridOf(stayed);
    commit(before);
}

// Unlike copy, this also takes bricks that only reach into the selection.
void EditorModel::eraseSelection() {
    if (selection_.empty()) return;
    const Grid before = grid_;
    clearBox(selection_.col, selection_.row, selection_.cols, selection_.rows);
    commit(before);
}

// Moves grids directly, since commit would clear redo_. The selection and tool are not part of the
// history.
bool EditorModel::undo() {
    if (undo_.empty()) return false;
    redo_.push_back(grid_);
    grid_ = undo_.back();
    undo_.pop_back();
    return true;
}

// No HISTORY check is needed: redo_ holds only grids exchanged for undo_ entries, so both together
// stay within the limit.
bool EditorModel::redo() {
    if (redo_.empty()) return false;
    undo_.push_back(grid_);
    grid_ = redo_.back();
    redo_.pop_back();
    return true;
}
