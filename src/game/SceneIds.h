// Scene and popup ids of the navigation.
#pragma once

enum SceneID {
    SCENE_MAIN = 1,
    SCENE_PLAY = 2,
    SCENE_MAP_LEVEL = 3,
    SCENE_CHOICE_ITEM = 4,
    SCENE_EDITOR = 10,  // the level editor
    SCENE_BOARDS = 11,  // our leaderboards (a boards service configured)
};

enum PopupID {
    POPUP_GAME_OVER = 1,
    POPUP_PAUSE = 2,
    POPUP_GAME_WIN = 3,
    POPUP_SETTING = 4,
    POPUP_GET_COIN = 5,
    POPUP_CONFIRM_MAIN_MENU = 6,
    POPUP_CONFIRM_QUIT = 7,
    POPUP_CONFIRM_RESTART = 8,
    POPUP_HELP = 9,
};

// Every id, for the check that each has a creator.
inline constexpr SceneID ALL_SCENE_IDS[] = {SCENE_MAIN, SCENE_PLAY, SCENE_MAP_LEVEL,
                                            SCENE_CHOICE_ITEM};
inline constexpr PopupID ALL_POPUP_IDS[] = {
    POPUP_GAME_OVER,    POPUP_PAUSE,           POPUP_GAME_WIN,
    POPUP_SETTING,      POPUP_GET_COIN,        POPUP_CONFIRM_MAIN_MENU,
    POPUP_CONFIRM_QUIT, POPUP_CONFIRM_RESTART, POPUP_HELP};

// The kinds of the confirm popup.
enum ConfirmKind {
    CONFIRM_QUIT = 0,
    CONFIRM_MAIN_MENU = 1,
    CONFIRM_RESTART = 2,
};
