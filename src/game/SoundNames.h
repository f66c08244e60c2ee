// The file names of every sound the game plays (found through the "sounds" search folder).
#pragma once

#include <string_view>

#include "engine/core/LaterData.h"

inline constexpr const char* MUSIC_MAIN = "music_main.mp3";          // menu, map, item choice
inline constexpr const char* MUSIC_GAMEPLAY = "music_gameplay.mp3";  // the play field

inline constexpr const char* SOUND_BUTTON = "sound_button.mp3";
inline constexpr const char* SOUND_BRICK = "sound_brick.mp3";
inline constexpr const char* SOUND_GET_ITEM = "getItem.mp3";
inline constexpr const char* SOUND_PAD = "sound_pad.mp3";
inline constexpr const char* SOUND_WALL = "sound_wall.mp3";
inline constexpr const char* SOUND_GAME_WIN = "sound_game_win.mp3";
inline constexpr const char* SOUND_GAME_LOSE = "sound_game_lose.mp3";
inline constexpr const char* SOUND_BALL_DROP_LOSE = "sound_ball_drop_lose.mp3";
inline constexpr const char* SOUND_BOMB = "bomb.mp3";

// The order the audio facade preloads the effects in.
inline constexpr const char* SOUND_EFFECTS_PRELOAD_ORDER[] = {
    SOUND_BUTTON,   SOUND_BRICK,     SOUND_GET_ITEM,       SOUND_PAD,  SOUND_WALL,
    SOUND_GAME_WIN, SOUND_GAME_LOSE, SOUND_BALL_DROP_LOSE, SOUND_BOMB,
};

// Whether an effect is read at once: in the browser, before the rest of the data has come,
// only the main menu's sound is (the sounds of play come with the rest and are read when it
// is there, by the main menu).
inline bool soundNeededAtOnce(const char* effect) {
    return !engine::laterdata::waiting() || std::string_view(effect) == SOUND_BUTTON;
}
