// What the level editor edits, apart from its screen: the grid, the chosen brick kind and
// tool, the selected rectangle, the copied bricks, and the undo and redo history. It lives
// for the whole run (one instance), so leaving the editor for a test play and coming back
// finds everything as it was.
//
// Every change keeps the grid whole: a brick painted over others first takes away every
// brick it overlaps, so rectangles and stands always have both their cells.
#pragma once

#include <deque>
#include <vector>

#include "game/LevelGrid.h"

class EditorModel {
public:
    enum class Tool { Paint, Erase, Select, Paste };
    // Undo steps kept; the oldest go first.
    static constexpr size_t HISTORY = 2000;

    struct Rect {
        int col = 0, row = 0, cols = 0, rows = 0;  // cols == 0: nothing selected
        bool empty() const { return cols <= 0 || rows <= 0; }
        bool contains(int c, int r) const {
            return c >= col && c < col + cols && r >= row && r < row + rows;
        }
    };

    static EditorModel& instance();

    const levelgrid::Grid& grid() const { return grid_; }
    // Replaces the grid as one undoable step (a level opened from a code or the list).
    void load(const levelgrid::Grid& grid);

    int kind() const { return kind_; }
    void setKind(int kind);
    Tool tool() const { return tool_; }
    void setTool(Tool tool) { tool_ = tool; }

    // A finger (or the mouse) on the grid: down, each cell it moves over, up. What it does
    // follows the tool: paint or erase each cell passed over (one undo step for the whole
    // stroke), select the rectangle between the first and the last cell, or paste at the
    // first cell.
    void strokeBegin(int col, int row);
    void strokeMove(int col, int row);
    void strokeEnd();

    const Rect& selection() const { return selection_; }
    void clearSelection() { selection_ = {}; }
    // Copies the bricks lying wholly inside the selection (nothing without one).
    bool copy();
    bool hasCopy() const { return !copied_.empty(); }
    // Puts the copied bricks with their top-left corner at the cell; bricks that would
    // leave the grid are left out. One undo step.
    bool pasteAt(int col, int row);
    // Mirrors left-right: the selection when there is one, else the whole grid. One step.
    void mirror();
    // Empties the selection (or nothing without one). One step.
    void eraseSelection();

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    bool undo();
    bool redo();
    size_t undoSteps() const { return undo_.size(); }

    // Forgets everything (tests; a new run).
    void reset();

private:
    void paintCell(int col, int row);
    void eraseCell(int col, int row);
    // Takes away every brick covering one of the cells of the box.
    void clearBox(int col, int row, int cols, int rows);
    void commit(const levelgrid::Grid& before);

    levelgrid::Grid grid_;
    int kind_ = 1;
    Tool tool_ = Tool::Paint;
    Rect selection_;
    std::vector<levelgrid::Brick> copied_;  // relative to the copied rectangle's corner
    std::deque<levelgrid::Grid> undo_, redo_;
    // The stroke under way.
    bool stroking_ = false;
    levelgrid::Grid strokeStart_;
    int anchorCol_ = 0, anchorRow_ = 0;  // where it began
    int lastCol_ = 0, lastRow_ = 0;      // the cell it was over last
};
