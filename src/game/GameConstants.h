// The game state's value tables: game modes, game statuses, speed levels with the speed
// factor a new ball gets, the endless mode's score level, and every persistent key.
#pragma once

// -- game mode ------------------------------------------------------------------------
enum GameMode {
    MODE_CLASSIC = 0,  // numbered levels from the map; a win unlocks the next
    MODE_ENDLESS = 1,  // one layout after another in the same play scene
    MODE_CODE = 2,     // a level from a level code (or the editor's test play): no unlock
};

// -- game status ----------------------------------------------------------------------
enum GameStatus {
    STATUS_NONE = 0,     // no play scene has run yet
    STATUS_PLAYING = 2,  // play is running; balls keep their speed
    STATUS_PAUSED = 3,   // play is frozen
};

// -- speed level ----------------------------------------------------------------------
enum SpeedLevel {
    SPEED_SLOW = 1,
    SPEED_MEDIUM = 2,  // the default
    SPEED_HIGH = 3,
    SPEED_SUPER = 4,
};

inline constexpr int SPEED_LEVEL_DEFAULT = SPEED_MEDIUM;

// Factor a new ball's speed is multiplied by at each speed level (1 when out of range).
inline constexpr float speedFactorOf(int speedLevel) {
    switch (speedLevel) {
        case SPEED_SLOW:
            return 0.75f;
        case SPEED_MEDIUM:
            return 1.0f;
        case SPEED_HIGH:
            return 1.25f;
        case SPEED_SUPER:
            return 1.5f;
        default:
            return 1.0f;
    }
}

// The level number the endless mode keeps its best score under.
inline constexpr int ENDLESS_SCORE_LEVEL = -10;

// -- first-run gift and theme ---------------------------------------------------------
inline constexpr int GOLD_GIFT_AMOUNT = 500;  // coins given once, on the first run
inline constexpr int GOLD_GIFT_MARK = 100;    // stored under KEY_GOLD_GIFT with the gift
inline constexpr int THEME_COUNT = 2;         // themes cycle 1 .. THEME_COUNT (0: never chosen)

// -- bounds of the stored progress (values outside are repaired when the state is made) --
inline constexpr int LEVEL_COUNT = 39;  // classic levels; the unlock count is 0 .. this
// The most coins kept: far enough below the largest integer that adding any gain of the
// game (one coin, the free coins, the gift) to it cannot overflow.
inline constexpr int GOLD_MAX = 999999999;

// -- persistent keys ------------------------------------------------------------------
// Integers through CommonStorage; absent reads as 0.
inline constexpr const char* KEY_SPEED_LEVEL = "speed_level";
inline constexpr const char* KEY_GOLD_GIFT = "gold_gift";
inline constexpr const char* KEY_VISIBLE_GOLD = "Visible_Gold";
inline constexpr const char* KEY_THEME = "___key_theme___";
inline constexpr const char* KEY_CURRENT_LEVEL_UNLOCK = "_current_level_unlock";
// Aim: 1 lets the paddle and the launch steer the ball; 0 (or absent) leaves the plain bounce.
inline constexpr const char* KEY_AIM = "KEY_AIM";
// Best score of one level at one speed: formatted with (level number, speed level).
inline constexpr const char* KEY_SCORE_OF_LEVEL_FORMAT = "score_of_level_%i_do_kho_%i";
// Booleans read and written directly by the audio player; absent reads as true.
inline constexpr const char* KEY_AUDIO = "KEY_AUDIO";
inline constexpr const char* KEY_MUSICS = "KEY_MUSICS";
// 1: the player asked for reduced motion (no screen shakes); absent or 0: shakes on.
inline constexpr const char* KEY_REDUCE_MOTION = "KEY_REDUCE_MOTION";
