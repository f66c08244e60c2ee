// The level editor on the booted game: reached from the main menu, painted by touch, tried
// in test play and found as it was on coming back (won, lost or left), checked before it is
// shared, and opened from a code. A level from a code leaves the classic progress alone.
#include <string>

#include "engine/input/Input.h"
#include "game/CodeLevel.h"
#include "game/EditorModel.h"
#include "game/GameConstants.h"
#include "game/LevelGrid.h"
#include "game/SceneIds.h"
#include "game/ShareCode.h"
#include "play/PlayScene.h"
#include "screens/EditorScene.h"
#include "screens/MainScene.h"
#include "screens/ScreensFixture.h"

namespace screens_test {
namespace {

using namespace levelgrid;

class Editor : public ScreensTest {
protected:
    void SetUp() override {
        EditorModel::instance().reset();
        ScreensTest::SetUp();
        tap("btn_editor");
        h().step(kFadeFrames);
        editor = screen<EditorScene>();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(sceneId(), SCENE_EDITOR);
    }
    void TearDown() override {
        ScreensTest::TearDown();
        EditorModel::instance().reset();
    }

    // The centre of a grid cell, in the scene's points.
    engine::Vec2 cell(int col, int row) {
        return findGrid()->convertToWorldSpace(
            engine::Vec2((col + 0.5f) * 44.0f, (ROWS - 1 - row + 0.5f) * 44.0f));
    }
    engine::Node* findGrid() {
        engine::Node* root = editor->getRootLayout();
        return root ? root->getChildByName("editor_grid") : nullptr;
    }
    void drag(int fromCol, int toCol, int row) {
        h().touchDown(cell(fromCol, row));
        for (int c = fromCol + 1; c <= toCol; ++c) h().touchMove(cell(c, row));
        h().touchUp(cell(toCol, row));
        h().step(1);
    }
    // Into the test play and its field, at once.
    PlayScene* testPlay() {
        tap("btn_ed_test");
        h().step(2);
        EXPECT_EQ(sceneId(), SCENE_PLAY);
        return screen<PlayScene>();
    }
    // Back to the editor from the test play's popups, and the editor found again.
    void backToEditor() {
        h().step(kCloseFrames + kFadeFrames);
        ASSERT_EQ(sceneId(), SCENE_EDITOR);
        editor = screen<EditorScene>();
        ASSERT_NE(editor, nullptr);
    }

    // A palette swatch: the choice is made on the next frame.
    void pick(const std::string& swatch) {
        tap(swatch);
        h().step(1);
    }
    int shares() {
        int n = 0;
        for (const std::string& c : bridge->calls()) n += c.rfind("shareLevel ", 0) == 0;
        return n;
    }

    EditorScene* editor = nullptr;
};

TEST_F(Editor, PaintsByDragUndoesAndRedoes) {
    drag(3, 7, 2);
    const Grid painted = EditorModel::instance().grid();
    for (int c = 3; c <= 7; ++c) EXPECT_NE(painted.at(c, 2), EMPTY) << c;
    EXPECT_EQ(painted.at(2, 2), EMPTY);
    tap("btn_ed_undo");
    EXPECT_TRUE(EditorModel::instance().grid() == Grid{});
    // The desktop's keys: Z undoes, Y redoes (the editor asked for them).
    h().app().releaseKey(engine::KeyCode::Y);
    EXPECT_TRUE(EditorModel::instance().grid() == painted);
}

TEST_F(Editor, TestPlayStartsAtOnceAndComesBackToTheSameState) {
    drag(0, 15, 11);
    tap("btn_ed_select");
    drag(0, 3, 11);
    const Grid grid = EditorModel::instance().grid();
    const size_t steps = EditorModel::instance().undoSteps();
    struct Case {
        const char* how;
        bool win;
        bool lose;
    };
    for (const Case& c :
         {Case{"left", false, false}, Case{"lost", false, true}, Case{"won", true, false}}) {
        SCOPED_TRACE(c.how);
        PlayScene* play = testPlay();
        ASSERT_NE(play, nullptr);
        EXPECT_EQ(gm()->session().getModeGame(), MODE_CODE);
        EXPECT_EQ(play->getHeldBalls().size(), 1u);  // on the paddle, ready
        EXPECT_EQ(play->bricks().left(), 16);
        if (c.win) {
            play->results().GameWin();
            h().step(70);
            tap("parent/btn_backtomain");
        } else if (c.lose) {
            play->results().GameOver();
            h().step(70);
            tap("parent/btn_backtomain");
        } else {
            h().keyBack();
            h().step(70);
            tap("parent/btn_yes");
        }
        backToEditor();
        EXPECT_TRUE(EditorModel::instance().grid() == grid);
        EXPECT_EQ(EditorModel::instance().undoSteps(), steps);
        EXPECT_EQ(EditorModel::instance().selection().cols, 4);
        EXPECT_EQ(gm()->session().getModeGame(), MODE_CLASSIC);
    }
    // Won by its maker: the mark, shown on coming back.
    EXPECT_TRUE(CodeLevel::instance().isCleared(sharecode::encode(grid)));
    EXPECT_EQ(editor->message(), EditorScene::CLEARED_TEXT);
}

TEST_F(Editor, ALevelFromACodeLeavesTheClassicProgressAlone) {
    const int unlocked = gm()->progress().getCurrentLevelUnlock();
    drag(4, 9, 11);
    PlayScene* play = testPlay();
    ASSERT_NE(play, nullptr);
    play->results().GameWin();
    h().step(70);
    EXPECT_EQ(gm()->progress().getCurrentLevelUnlock(), unlocked);
    EXPECT_EQ(gm()->progress().getScoreByLevel(0), 0);
    EXPECT_EQ(gm()->progress().getScoreByLevel(1), 0);
    // Its best is kept under its code and speed.
    EXPECT_EQ(CodeLevel::instance().bestScore(CodeLevel::instance().code(),
                                              gm()->progress().getSpeedLevel()),
              play->results().getScore());
}

TEST_F(Editor, ShareAsksTheCheckFirstThenHandsOverCodeAndLink) {
    tap("btn_ed_share");
    EXPECT_EQ(shares(), 0);
    EXPECT_NE(editor->message().find("can be broken"), std::string::npos) << editor->message();
    // A brick walled in by grey: shown, not shared.
    pick("swatch_colour_grey");
    drag(0, 2, 1);
    drag(0, 0, 0);
    drag(2, 2, 0);
    pick("swatch_colour_blue");
    drag(1, 1, 0);
    tap("btn_ed_share");
    EXPECT_NE(editor->message().find("marked"), std::string::npos) << editor->message();
    EXPECT_EQ(shares(), 0);
    EXPECT_NE(findGrid()->getChildByName("editor_marks")->getChildByName("problem"), nullptr);
    // Opened up: shared.
    tap("btn_ed_erase");
    drag(1, 1, 1);
    tap("btn_ed_share");
    const std::string code = sharecode::encode(EditorModel::instance().grid());
    EXPECT_EQ(countCalls("shareLevel " + code + " index.html?code=" + code), 1);
}

TEST_F(Editor, OpensACodeOrSaysWhyNot) {
    Grid level;
    level.set(5, 5, kindId({CIRCLE, 2, 3}));
    const std::string code = sharecode::encode(level);
    bridge->answerText("https://example.org/index.html?code=" + code);
    bridge->answerText(code.substr(0, code.size() - 3));
    tap("btn_ed_open");
    EXPECT_TRUE(EditorModel::instance().grid() == level);
    tap("btn_ed_open");
    EXPECT_NE(editor->message().find("cut short"), std::string::npos) << editor->message();
    EXPECT_TRUE(EditorModel::instance().grid() == level);
    // Saved, then listed.
    tap("btn_ed_save");
    ASSERT_EQ(CodeLevel::instance().levels().size(), 1u);
    EXPECT_EQ(CodeLevel::instance().levels()[0].code, code);
    tap("btn_ed_levels");
    h().step(1);
    EXPECT_TRUE(h().tapNode("level_delete_0"));
    h().step(2);
    EXPECT_TRUE(CodeLevel::instance().levels().empty());
}

}  // namespace
}  // namespace screens_test
