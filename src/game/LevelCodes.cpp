/*
 * Connects the level codes with the game: one function turns a shipped layout into a code, the
 * other turns a code into the level to play next. Both report failure through `why` and a false
 * result.
 */
#include "game/LevelCodes.h"

#include <cstdio>

#include "engine/core/Files.h"
#include "game/CodeLevel.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/LevelCheck.h"
#include "game/LevelGrid.h"
#include "game/ShareCode.h"

namespace levelcodes {

bool classicLevelCode(int level, std::string& code, std::string& why) {
    char file[64];
    // Levels count from 1 but files from 0: level 1 is read from Level_0.csb.
    std::snprintf(file, sizeof file, "ipad/layers/Level_%d.csb", level - 1);
    const std::optional<std::string> read = engine::FileUtils::instance().readText(file, &why);
    if (!read) {
        why = std::string(file) + ": " + why;
        return false;
    }
    const std::string& text = *read;
    levelgrid::Grid grid;
    if (!levelgrid::gridFromLayout(text, grid, &why)) {
        why = std::string(file) + ": " + why;
        return false;
    }
    code = sharecode::encode(grid);
    return true;
}

bool startFromCode(const std::string& text, std::string& why) {
    const sharecode::Decoded level = sharecode::decode(sharecode::codeInText(text));
    if (!level.ok()) {
        why = level.message;
        return false;
    }
    if (!levelcheck::check(level.grid).ok()) {
        why = "This level cannot be won";
        return false;
    }
    // The first change to the game's state comes after both refusals, so a bad code leaves the
    // current level and mode alone.
    CodeLevel::instance().set(level.grid, false);
    GameManager* gm = GameManager::sharedGameManager();
    gm->session().setModeGame(MODE_CODE);
    // Level 0 is never above the unlock count, so winning a code's level unlocks nothing.
    gm->session().setLevelPlaying(0);
    return true;
}

}  // namespace levelcodes
