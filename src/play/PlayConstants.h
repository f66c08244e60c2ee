// The play field's constants: files, z-orders, timings and points. Durations in seconds,
// positions as fractions of the visible size, points as the score counts them.
#pragma once

#include "game/FrameNames.h"

namespace play {

// -- files and names --------------------------------------------------------------------
inline constexpr const char* PLAY_LAYOUT_FILE = "PlayScene.csb";
inline constexpr const char* BACKGROUND_FILE = "play_bg.png";
inline constexpr const char* LEVEL_FILE_FORMAT = "Level_%i.csb";  // %i = level - 1
// Level layout files shipped; the endless mode wraps round to the first after the last.
inline constexpr int LEVEL_FILE_COUNT = 39;
inline constexpr const char* PADDLE_FRAME = FrameNames::kPaddleNormal;

inline constexpr const char* WALL_RIGHT = "wall_0";
inline constexpr const char* WALL_LEFT = "wall_1";
inline constexpr const char* WALL_TOP = "wall_2";
inline constexpr const char* WORD_WALL = "wall";
inline constexpr const char* LABEL_SCORE = "score";
inline constexpr const char* LABEL_LIFE = "life";
inline constexpr const char* LABEL_HIGHSCORE = "highscore";
inline constexpr const char* LABEL_LEVEL = "level";
inline constexpr const char* BUTTON_PAUSE = "btn_pause";
inline constexpr int BUTTON_PAUSE_TAG = 4;

// -- drawing order in the play layer ----------------------------------------------------
inline constexpr int Z_BACKGROUND = 0;
inline constexpr int Z_BRICKS = 1;
inline constexpr int Z_LAYOUT = 2;
inline constexpr int Z_BREAK_EFFECT = 3;
inline constexpr int Z_SHIELD = 4;
inline constexpr int Z_ITEM = 6;
inline constexpr int Z_BULLET = 6;
inline constexpr int Z_PADDLE = 10;
inline constexpr int Z_BALL = 10;
inline constexpr int Z_SECOND_CLONE = 11;
inline constexpr int Z_BALL_TRAIL = -999;  // the boost effect, under its ball
inline constexpr int Z_MESSAGE = 20;       // words over the field

// -- a level that cannot be played --------------------------------------------------------
inline constexpr const char* MESSAGE_FONT = "Comfortaa-Bold.ttf";
inline constexpr float MESSAGE_FONT_SIZE = 40.0f;
inline constexpr const char* UNPLAYABLE_LEVEL_FORMAT = "Level %i could not be loaded";
inline constexpr const char* UNPLAYABLE_ENDLESS_TEXT = "No level could be loaded";
inline constexpr float UNPLAYABLE_SECONDS = 2.5f;  // the words stay this long, then back

// -- placing and timing -----------------------------------------------------------------
inline constexpr float PADDLE_START_X = 0.5f;  // of the visible width
inline constexpr float PADDLE_START_Y = 0.2f;  // of the visible height
inline constexpr float SPEED_CHECK_SECONDS = 0.23f;
// With aim: a drag this long (a fraction of the visible width, the finger's sideways travel
// since it went down) leans the launch the full aim angle; shorter drags lean it less.
inline constexpr float AIM_FULL_DRAG = 0.15f;
// The share of the pointer's swing kept from one frame to the next: a steady sweep of about
// half a screen width a second leans a click's launch fully.
inline constexpr float POINTER_SWING_KEEP = 0.85f;
inline constexpr float ENDLESS_SLIDE_SECONDS =
    3.0f;  // a new layout slides down from half a screen up
inline constexpr const char* KEY_LATE_UPDATE = "lateUpdate";

// -- points -----------------------------------------------------------------------------
inline constexpr int POINTS_BRICK_DOWN = 50;    // a hit the brick survives
inline constexpr int POINTS_BRICK_BREAK = 100;  // a hit on a last-level brick
// What the break callers pass along (not counted: the hit's points are added before).
inline constexpr int BREAK_NORMAL = 100;
inline constexpr int BREAK_STRONG = 300;  // a big ball or a bullet

inline constexpr int START_LIVES = 1;  // spare lives; the label shows one more

// -- feedback: pictures and motion only, never part of play ------------------------------
// Break debris takes the brick's colour: for each colour of the brick art, halfway
// between its light and its base colour (the shards' own grey darkens it back to the
// brick's look).
struct Rgb {
    unsigned char r, g, b;
};
struct ColourTint {
    const char* colour;
    Rgb tint;
};
inline constexpr ColourTint BRICK_COLOUR_TINTS[] = {
    {"blue", {0x75, 0xA8, 0xFF}}, {"green", {0x76, 0xDA, 0x7F}},  {"orange", {0xFF, 0xB2, 0x68}},
    {"pink", {0xFF, 0x94, 0xC4}}, {"violet", {0xB6, 0x92, 0xFF}}, {"yellow", {0xFF, 0xE2, 0x70}}};
inline constexpr Rgb BRICK_GREY_TINT = {0xA4, 0xAD, 0xBF};  // a grey brick, an unknown colour

inline constexpr const char* FEEDBACK_FONT = "Comfortaa-Bold.ttf";
inline constexpr int Z_FEEDBACK = 12;  // rising points, the lost-ball glow: above the balls

// The points of a break rise from the brick and fade. Sizes in design points (times the
// width factor), times in seconds.
inline constexpr float POINTS_RISE = 56.0f;
inline constexpr float POINTS_SECONDS = 0.8f;
inline constexpr float POINTS_FONT_SIZE = 26.0f;
inline constexpr Rgb POINTS_COLOUR = {0xFF, 0xE5, 0x8A};

// A lost ball: a glow where it fell, at the bottom of the screen, that widens and fades.
inline constexpr const char* BALL_LOST_FRAME = "ipad/images/fx_ball_lost.png";
inline constexpr float BALL_LOST_SECONDS = 0.7f;
inline constexpr float BALL_LOST_GROWTH = 0.8f;  // the glow ends this much wider

// The bomb shakes the field's picture: a decaying wobble, in design points and seconds.
inline constexpr float SHAKE_AMPLITUDE = 9.0f;
inline constexpr float SHAKE_SECONDS = 0.4f;
inline constexpr float SHAKE_WOBBLES_PER_SECOND = 22.0f;

// A new endless layout is announced while it slides in.
inline constexpr float ANNOUNCE_FONT_SIZE = 64.0f;
inline constexpr float ANNOUNCE_Y = 0.45f;  // of the visible height
inline constexpr const char* ANNOUNCE_FORMAT = "LEVEL %i";
inline constexpr Rgb ANNOUNCE_COLOUR = {0xFF, 0xFF, 0xFF};

// Stars of the win popup: lives lost in the level.
inline constexpr int STARS_MAX = 3;

}  // namespace play
