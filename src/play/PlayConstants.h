// The play field's constants: files, z-orders, timings and points. Durations in seconds,
// positions as fractions of the visible size, points as the score counts them.
#pragma once

#include "app/FrameNames.h"

namespace play {

// -- files and names --------------------------------------------------------------------
inline constexpr const char* PLAY_LAYOUT_FILE = "PlayScene.csb";
inline constexpr const char* BACKGROUND_FILE = "play_bg.png";
inline constexpr const char* LEVEL_FILE_FORMAT = "Level_%i.csb";  // %i = level - 1
// Level layout files shipped; the endless mode wraps round to the first after the last.
inline constexpr int LEVEL_FILE_COUNT = 39;
inline constexpr const char* PADDLE_FRAME = FrameNames::kPaddleNormal;
inline constexpr const char* BRICK_FRAME_FORMAT = "ipad/brick/brick_%s_%s_0%s.png";
inline constexpr const char* BRICK_NAME_FORMAT = "brick_%s_%s_0%s.png";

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

// Words of the brick names, in the order they are tried.
inline constexpr const char* WORD_BRICK = "brick";
inline constexpr const char* WORD_GREY = "grey";
inline constexpr const char* WORD_LAST_LEVEL = "01level";
inline constexpr const char* WORD_SECOND_LEVEL = "2level";
inline constexpr const char* MARK_FIRST = "1level";
inline constexpr const char* MARK_SECOND = "2level";
inline constexpr const char* WORD_CIRCLE = "circle";
inline constexpr const char* WORD_SQUARE = "square";
inline constexpr const char* BRICK_SHAPES[] = {"square", "rectangle", "circle", "stand"};
inline constexpr const char* BRICK_COLOURS[] = {"blue", "green", "orange", "pink", "violet", "yellow"};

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

// -- placing and timing -----------------------------------------------------------------
inline constexpr float PADDLE_START_X = 0.5f;  // of the visible width
inline constexpr float PADDLE_START_Y = 0.2f;  // of the visible height
inline constexpr float SPEED_CHECK_SECONDS = 0.23f;
// With aim: a drag this long (a fraction of the visible width, the finger's sideways travel
// since it went down) leans the launch the full aim angle; shorter drags lean it less.
inline constexpr float AIM_FULL_DRAG = 0.15f;
inline constexpr float ENDLESS_SLIDE_SECONDS = 3.0f;  // a new layout slides down from half a screen up
inline constexpr const char* KEY_LATE_UPDATE = "lateUpdate";

// -- points -----------------------------------------------------------------------------
inline constexpr int POINTS_BRICK_DOWN = 50;   // a hit the brick survives
inline constexpr int POINTS_BRICK_BREAK = 100; // a hit on a last-level brick
// What the break callers pass along (not counted: the hit's points are added before).
inline constexpr int BREAK_NORMAL = 100;
inline constexpr int BREAK_STRONG = 300;  // a big ball or a bullet

inline constexpr int START_LIVES = 1;  // spare lives; the label shows one more

}  // namespace play
