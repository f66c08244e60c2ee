// The names of the atlas frames and picture files the game code asks for: the one list,
// shared by the pieces, the screens and the data test that checks the atlas holds them.
//
// Frames live in the atlas "image" (ipad/images/image.plist); picture files are found
// through the search folders. A name added here must also get its picture under
// assets/art (see docs/art.md).
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace FrameNames {

// --- atlas frames ---------------------------------------------------------------------

// Paddle looks (192 x 32; the long and short widths come from scaling).
inline constexpr const char* kPaddleNormal = "ipad/images/paddle_01.png";
inline constexpr const char* kPaddleMagnet = "ipad/images/paddle_magnet.png";
inline constexpr const char* kPaddleBullet = "ipad/images/paddle_bullet.png";

// Ball looks, one per ball state (28 x 28).
inline constexpr const char* kBallNormal = "ipad/images/ball_normal.png";
inline constexpr const char* kBallFast = "ipad/images/ball_fast.png";
inline constexpr const char* kBallSlow = "ipad/images/ball_slow.png";
inline constexpr const char* kBallStrong = "ipad/images/ball_strong.png";

// Falling items (56 x 56), by kind.
inline constexpr const char* kItemMagnetPlaying = "ipad/images/item_magnet_playing.png";
inline constexpr const char* kItemThreeBallsPlaying = "ipad/images/item_threeballs_playing.png";
inline constexpr const char* kItemPaddleLongerPlaying = "ipad/images/item_paddlelonger_playing.png";
inline constexpr const char* kItemPaddleShorterPlaying =
    "ipad/images/item_paddleshorter_playing.png";
inline constexpr const char* kItemBoostPlaying = "ipad/images/item_boost_playing.png";
inline constexpr const char* kItemBallFasterPlaying = "ipad/images/item_ballfaster_playing.png";
inline constexpr const char* kItemBallSlowPlaying = "ipad/images/item_ballslow_playing.png";
inline constexpr const char* kItemShieldPlaying = "ipad/images/item_shield_playing.png";
inline constexpr const char* kItemHeartPlaying = "ipad/images/item_heart_playing.png";
inline constexpr const char* kItemCoinPlaying = "ipad/images/item_coin_playing.png";
inline constexpr const char* kItemBoomPlaying = "ipad/images/item_boom_playing.png";
inline constexpr const char* kItemBulletPlaying = "ipad/images/item_bullet_playing.png";

// The pictures of the item choice's slots, in the order of its offer (buttons 0 to 7).
inline constexpr const char* kItemThreeBalls = "ipad/images/item_threeballs.png";
inline constexpr const char* kItemHeart = "ipad/images/item_heart.png";
inline constexpr const char* kItemBallSlow = "ipad/images/item_ballslow.png";
inline constexpr const char* kItemBoost = "ipad/images/item_boost.png";
inline constexpr const char* kItemBullet = "ipad/images/item_bullet.png";
inline constexpr const char* kItemMagnet = "ipad/images/item_magnet.png";
inline constexpr const char* kItemPaddleLonger = "ipad/images/item_paddlelonger.png";
inline constexpr const char* kItemShield = "ipad/images/item_shield.png";

// A fired bullet (12 x 28) and the map's drifting cloud.
inline constexpr const char* kBulletActive = "ipad/images/item_bullet_active.png";
inline constexpr const char* kCloud = "ipad/images/clond.png";

// Brick pictures are named by the brick model (pieces/Brick.h).

// --- picture files (found through the search folders) -----------------------------------

inline constexpr const char* kPlayBackground = "play_bg.png";
inline constexpr const char* kMapBackground = "map.png";
inline constexpr const char* kLogo = "logo_app.png";
inline constexpr const char* kLevelSelected = "ipad/images/bnt_level_selected_01.png";
// Menu backgrounds of the second theme (the first theme uses the layouts' own pictures:
// "main_bg.png", "map.png", "choice_bg.png").
inline constexpr const char* kMainBackgroundTheme2 = "main_bg_2.png";
inline constexpr const char* kMapBackgroundTheme2 = "map_2.png";
inline constexpr const char* kChoiceBackgroundTheme2 = "choice_bg_2.png";

// Every atlas frame above (the brick pictures are listed by pieces::allBrickFrames()).
inline constexpr std::array<const char*, 30> kAtlasFrames = {
    kPaddleNormal, kPaddleMagnet, kPaddleBullet, kBallNormal, kBallFast, kBallSlow, kBallStrong,
    kItemMagnetPlaying, kItemThreeBallsPlaying, kItemPaddleLongerPlaying, kItemPaddleShorterPlaying,
    kItemBoostPlaying, kItemBallFasterPlaying, kItemBallSlowPlaying, kItemShieldPlaying,
    kItemHeartPlaying, kItemCoinPlaying, kItemBoomPlaying, kItemBulletPlaying, kItemThreeBalls,
    kItemHeart, kItemBallSlow, kItemBoost, kItemBullet, kItemMagnet, kItemPaddleLonger, kItemShield,
    kBulletActive, kCloud,
    // the selected level button is a picture file and, for code that would rather use the
    // atlas, also a frame
    kLevelSelected};

inline constexpr std::array<const char*, 7> kPictureFiles = {
    kPlayBackground,      kMapBackground,         kLogo, kLevelSelected, kMainBackgroundTheme2,
    kMapBackgroundTheme2, kChoiceBackgroundTheme2};

}  // namespace FrameNames
