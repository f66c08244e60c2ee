// The editor's grid operations: strokes, two-cell bricks, selection, copy and paste,
// mirror, and a deep undo history.
#include <gtest/gtest.h>

#include <string>

#include "game/EditorModel.h"
#include "game/LevelGrid.h"

namespace {

using namespace levelgrid;
using Tool = EditorModel::Tool;

const int kBlue = kindId({SQUARE, 0, 1});
const int kRect = kindId({RECTANGLE, 3, 2});
const int kStand = kindId({STAND, 4, 3});

// The first row of the grid as text: '.' empty, 'b' blue square, 'r' rectangle, 's' stand.
std::string row(const Grid& g, int r) {
    std::string out;
    for (int c = 0; c < COLUMNS; ++c) {
        const int k = g.at(c, r);
        out += k == EMPTY ? '.' : k == kBlue ? 'b' : k == kRect ? 'r' : k == kStand ? 's' : '?';
    }
    return out;
}

class Editor : public ::testing::Test {
protected:
    void SetUp() override { m.reset(); }
    void TearDown() override { m.reset(); }
    void tap(int c, int r) {
        m.strokeBegin(c, r);
        m.strokeEnd();
    }
    EditorModel& m = EditorModel::instance();
};

TEST_F(Editor, ADragPaintsEveryCellItCrossesAsOneUndoStep) {
    m.setKind(kBlue);
    m.strokeBegin(2, 0);
    m.strokeMove(3, 0);
    m.strokeMove(6, 0);  // a quick finger: the cells passed over count too
    m.strokeEnd();
    EXPECT_EQ(row(m.grid(), 0), "..bbbbb.........");
    EXPECT_EQ(m.undoSteps(), 1u);
    EXPECT_TRUE(m.undo());
    EXPECT_EQ(row(m.grid(), 0), "................");
    EXPECT_TRUE(m.redo());
    EXPECT_EQ(row(m.grid(), 0), "..bbbbb.........");
}

TEST_F(Editor, TwoCellBricksStayWhole) {
    m.setKind(kRect);
    tap(15, 0);  // at the last column it goes one cell in
    EXPECT_EQ(row(m.grid(), 0), "..............rr");
    m.setKind(kBlue);
    tap(15, 0);  // a square over its right half takes the whole rectangle away
    EXPECT_EQ(row(m.grid(), 0), "...............b");
    m.setKind(kRect);
    m.strokeBegin(0, 1);
    for (int c = 1; c <= 5; ++c) m.strokeMove(c, 1);  // a drag lays them side by side
    m.strokeEnd();
    EXPECT_EQ(row(m.grid(), 1), "rrrrrr..........");
    m.setKind(kStand);
    tap(3, 11);  // at the last row it goes one row up
    EXPECT_EQ(m.grid().at(3, 10), kStand);
    EXPECT_EQ(m.grid().at(3, 11), kStand);
    m.setTool(Tool::Erase);
    tap(3, 11);  // erasing one half erases the brick
    EXPECT_EQ(m.grid().at(3, 10), EMPTY);
    std::vector<Brick> bricks;
    EXPECT_TRUE(placeBricks(m.grid(), bricks));
}

TEST_F(Editor, SelectCopyPasteAndMirror) {
    m.setKind(kBlue);
    tap(0, 0);
    m.setKind(kRect);
    tap(1, 0);  // cells 1 and 2
    m.setTool(Tool::Select);
    m.strokeBegin(2, 1);
    m.strokeMove(0, 0);  // dragged up and left: the same rectangle
    m.strokeEnd();
    EXPECT_EQ(m.selection().col, 0);
    EXPECT_EQ(m.selection().cols, 3);
    EXPECT_EQ(m.selection().rows, 2);
    ASSERT_TRUE(m.copy());
    m.setTool(Tool::Paste);
    tap(14, 0);  // the rectangle would leave the grid: only the square comes
    EXPECT_EQ(row(m.grid(), 0), "brr...........b.");
    EXPECT_EQ(m.tool(), Tool::Paint);
    m.mirror();  // the selection: the first three cells
    EXPECT_EQ(row(m.grid(), 0), "rrb...........b.");
    m.clearSelection();
    m.mirror();  // the whole grid
    EXPECT_EQ(row(m.grid(), 0), ".b...........brr");
    m.setTool(Tool::Select);
    m.strokeBegin(13, 0);
    m.strokeMove(15, 0);
    m.strokeEnd();
    m.eraseSelection();
    EXPECT_EQ(row(m.grid(), 0), ".b..............");
}

TEST_F(Editor, AThousandStepsUndoAndRedoInOrder) {
    // Every step paints another kind than the cell had, so each is a change.
    for (int i = 0; i < 1200; ++i) {
        m.setKind(1 + i % 72);
        tap(i % 16, (i / 16) % 12);
    }
    const Grid last = m.grid();
    int undone = 0;
    while (m.undo()) ++undone;
    EXPECT_EQ(undone, 1200);
    EXPECT_TRUE(m.grid() == Grid{});
    while (m.redo()) {
    }
    EXPECT_TRUE(m.grid() == last);
    // A new change after an undo drops the redo steps.
    m.undo();
    m.setTool(Tool::Paint);
    tap(5, 5);
    EXPECT_FALSE(m.canRedo());
}

}  // namespace
