// The power-ups' constants: durations, points, the drop table, effects and the shield.
// Durations in seconds.
#pragma once

#include "game/FrameNames.h"
#include "powerups/ItemKinds.h"

namespace powerups {

// -- durations ----------------------------------------------------------------------------
inline constexpr float MAGNET_SECONDS = 25.0f;
inline constexpr float BALL_EFFECT_SECONDS = 25.0f;  // big, fast and slow share one restore
inline constexpr float BULLET_SECONDS = 10.0f;
inline constexpr float BOMB_PAUSE_SECONDS = 2.0f;  // the field without a paddle
inline constexpr const char* KEY_REMOVE_MAGNET = "removeMagnet";
inline constexpr const char* KEY_REMOVE_BULLET = "removeBullet";

// -- points of a catch ----------------------------------------------------------------------
inline constexpr int POINTS_ITEM = 100;
inline constexpr int POINTS_GOLD = 50;

inline constexpr int MAX_SPARE_LIVES = 4;  // a life item adds one up to this

// -- the drop roll --------------------------------------------------------------------------
// r in [1, DROP_ROLL_MAX]: DROP_ROLL_TABLE picks a kind from dropTable() (ItemKinds.h); otherwise
// g in [0, GOLD_ROLL_MAX] drops a coin when it is GOLD_ROLL_HIT.
inline constexpr int DROP_ROLL_MAX = 5;
inline constexpr int DROP_ROLL_TABLE = 2;
inline constexpr int GOLD_ROLL_MAX = 3;
inline constexpr int GOLD_ROLL_HIT = 1;

// -- falling items and bullets --------------------------------------------------------------
inline constexpr float ITEM_FALL_SECONDS = 7.0f;     // per visible height
inline constexpr float ITEM_BODY_SHARE = 0.8f;       // body box of the picture
inline constexpr float BULLET_CLIMB_SECONDS = 2.0f;  // per visible height
inline constexpr const char* BULLET_FRAME = FrameNames::kBulletActive;

// -- the shield ----------------------------------------------------------------------------
inline constexpr const char* SHIELD_LAYOUT = "scurity.csb";
inline constexpr const char* SHIELD_NAME = "scurity";

// -- effects -------------------------------------------------------------------------------
enum EffectId {
    EFFECT_BRICK_BREAK = 0,
    EFFECT_BALL_BOOST = 1,
    EFFECT_BOMB = 2,
};
inline constexpr const char* EFFECT_FILES[] = {
    "particle_brickbreak.plist",
    "particle_ballboost.plist",
    "particle_boomexp.plist",
};
inline constexpr int EFFECT_COUNT = 3;

// The springy pulse of a brick that survives a hit: up by PULSE_SCALE and back.
inline constexpr int PULSE_ACTION_TAG = 999;
inline constexpr float PULSE_SCALE = 1.1f;
inline constexpr float PULSE_STEP_SECONDS = 0.1f;

}  // namespace powerups
