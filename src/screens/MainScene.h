// MainScene: the main menu. Restarts the menu music, shows "MainScene.csb" through the
// scene base (whose shared handler runs every button), starts the connectivity probe and
// shows the top banner. Any key release asks "want to quit ?".
#pragma once

#include "screens/SceneParent.h"

class MainScene : public SceneParent {
public:
    static constexpr const char* kLayoutFile = "MainScene.csb";
    static engine::Scene* createScene();
    static MainScene* create();

    bool init() override;
    void onKeyReleased(engine::KeyCode key) override;
    void moreMethod();
    // The words between the menu and its bottom row while progress cannot be saved, and
    // their node's name.
    static constexpr const char* UNSAVED_TEXT =
        "Progress cannot be saved: another program holds the save file. Close it and start "
        "the game again.";
    static constexpr const char* UNSAVED_NOTICE = "unsaved_notice";
    // The leaderboards button, shown only with a boards service.
    static constexpr const char* LEADERBOARD_BUTTON = "btn_leaderboard";

private:
    void preloadSoundsOfPlay();
    void showUnsavedNotice();
    void addBoardsButton();

    size_t soundsPreloaded_ = 0;
};
