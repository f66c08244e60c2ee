// The numeric tags of the screens' and popups' buttons, and the few constants the menus
// share. The scene base and the popup base each dispatch on these in one handler.
#pragma once

enum ButtonTag {
    BTN_TAG_PLAY = 1,            // pay the chosen items and start the level
    BTN_TAG_SCORE = 2,           // leaderboards
    BTN_TAG_SHARE = 3,           // share the game
    BTN_TAG_PAUSE = 4,           // pause the play field
    BTN_TAG_RESUME = 5,          // close a popup and resume the screen under it
    BTN_TAG_YES = 6,             // click only (popups built from the shared popup layouts)
    BTN_TAG_NO = 7,              // click only
    BTN_TAG_MUSIC = 8,           // music on / off
    BTN_TAG_SOUND = 9,           // sound effects on / off
    BTN_TAG_RATE = 10,           // the store's rating page
    BTN_TAG_THEME = 11,          // next theme, back to the main menu
    BTN_TAG_BACK_TO_MAIN = 12,   // main menu (or the map, from a classic screen)
    BTN_TAG_REPLAY = 13,         // play the same level again
    BTN_TAG_SETTING = 14,        // settings popup
    BTN_TAG_CLASSIC = 15,        // classic mode: the level map
    BTN_TAG_ENDLESS = 16,        // endless mode: the item choice for level 1
    BTN_TAG_COIN = 17,           // free-coin popup
    BTN_TAG_NEXT_LEVEL = 18,     // the next level's item choice
    BTN_TAG_SPEED_UP = 19,       // settings: ball speed + 1
    BTN_TAG_SPEED_DOWN = 20,     // settings: ball speed - 1
    BTN_TAG_QUIT = 21,           // end the application
    BTN_TAG_HELP = 22,           // help popup
    BTN_TAG_AIM = 23,            // settings: aim on / off
    BTN_TAG_REDUCE_MOTION = 24,  // settings: screen shakes off / on
    BTN_TAG_EDITOR = 40,         // the level editor
};

namespace menu {

// Popup panels slide in from the right and out to the left over this time (seconds),
// with an elastic ease of this period.
inline constexpr float kSlideSeconds = 1.0f;
inline constexpr float kSlidePeriod = 1.0f;
// A closing popup takes its next step (resume, new scene, removal) after this delay.
inline constexpr float kCloseDelaySeconds = 1.0f;

// The next-level button raises the level only while it is at most this.
inline constexpr int kLastLevelToRaise = 38;

}  // namespace menu
