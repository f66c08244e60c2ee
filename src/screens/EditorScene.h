// EditorScene: the level editor. The player paints bricks on the 16 x 12 grid of the play
// field (by tap or drag), erases, selects a rectangle to copy, paste, mirror or clear,
// undoes and redoes, checks that the level can be won, tries it (test play) and comes
// back to the same state, shares it as a code and a link, opens a code, and keeps levels
// of their own (saved, listed, renamed, deleted). What is edited lives in EditorModel, so it
// outlasts the screen. On the desktop the editing keys work too (see the help panel).
#pragma once

#include <string>
#include <vector>

#include "screens/SceneParent.h"

class EditorScene : public SceneParent {
public:
    static engine::Scene* createScene();
    static EditorScene* create();

    bool init() override;
    void onExit() override;
    void onKeyReleased(engine::KeyCode key) override;
    void moreMethod();

    // The actions of the buttons and keys (public for tests and the help).
    enum Action {
        PAINT,
        ERASE,
        SELECT,
        MIRROR,
        COPY,
        PASTE,
        UNDO,
        REDO,
        CHECK,
        TEST,
        SHARE,
        OPEN,
        SAVE,
        LEVELS,
        HELP,
        BACK,
        CLEAR_SELECTION,
    };
    void act(Action action);
    // The grid cell under a design point, false when it is off the grid.
    bool cellAt(const engine::Vec2& world, int& col, int& row) const;
    const std::string& message() const { return messageText; }

    // The help panel's text: what each button and key does.
    static const char* const HELP_TEXT;
    // Shown when the level on the grid was won by its maker in test play.
    static const char* const CLEARED_TEXT;

private:
    void buildGrid();
    void buildPalette();
    void wireButtons();
    void addTouchListener();
    // Draws the grid's bricks, the selection, the marks of the check, and the lit buttons.
    void refresh();
    void refreshPalette();
    void showMessage(const std::string& text);
    // Runs the check; marks the cells it names. True when the level can be won.
    bool runCheck(bool quietWhenGood);
    void showLevels(int firstIndex);
    void showHelp();
    void closePanel();

    engine::Node* gridNode = nullptr;
    engine::Node* bricksNode = nullptr;
    engine::Node* marksNode = nullptr;
    engine::Node* paletteNode = nullptr;
    engine::Node* panel = nullptr;  // the levels list or the help, over the editor
    engine::Label* messageLabel = nullptr;
    std::string messageText;
    std::vector<std::pair<int, int>> marked;                   // cells the check named
    int paletteShape = 0, paletteColour = 0, paletteHits = 1;  // colour -1: grey
};
