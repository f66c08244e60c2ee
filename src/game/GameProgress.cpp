/*
 * Reads and writes the player's progress as integers in CommonStorage. Most values are fetched
 * from the store at each call, while the speed level and the aim setting are also held in members,
 * so their setters write both places. The constructor brings damaged values back into range before
 * anything else uses them, then hands out the first-run gift. Best scores are filed by level and
 * speed together, so changing the speed level switches to another set of scores.
 */
#include "game/GameProgress.h"

#include <cstdio>
#include <string>

#include "engine/core/Log.h"
#include "game/CommonStorage.h"
#include "game/GameConstants.h"
#include "game/GameOptions.h"

namespace {

// The result names a stored value: changing the format or the order of the arguments would leave
// existing best scores unreachable.
std::string scoreKey(int level, int speed) {
    char key[64];
    std::snprintf(key, sizeof key, KEY_SCORE_OF_LEVEL_FORMAT, level, speed);
    return key;
}

void repairLog(const char* key, int was, int now) {
    engine::log("progress: \"%s\" was %i, out of range: set to %i", key, was, now);
}

// A stored integer outside lo..hi is put back to the nearer end, with one log line.
void repairStoredRange(const char* key, int lo, int hi) {
    CommonStorage* storage = CommonStorage::shareCommonStorage();
    const int was = storage->getIntegerByKey(key);
    if (was >= lo && was <= hi) return;
    // With a range of 0..2, a stored 7 becomes 2 and a stored -1 becomes 0.
    const int now = was < lo ? lo : hi;
    repairLog(key, was, now);
    storage->setIntegerByKey(key, now);
}

}  // namespace

GameProgress::GameProgress() {
    // The speed level, repaired to the default when the store holds none, or one out of
    // range (a damaged or edited store).
    CommonStorage* storage = CommonStorage::shareCommonStorage();
    speedLevel = storage->getIntegerByKey(KEY_SPEED_LEVEL);
    if (speedLevel < SPEED_SLOW || speedLevel > SPEED_SUPER) {
        // 0 is also what a fresh install reads: nothing to say then.
        if (speedLevel != 0) repairLog(KEY_SPEED_LEVEL, speedLevel, SPEED_LEVEL_DEFAULT);
        storage->setIntegerByKey(KEY_SPEED_LEVEL, SPEED_LEVEL_DEFAULT);
        speedLevel = SPEED_LEVEL_DEFAULT;
    }
    // The coins must be repaired before the gift below is added: a large negative amount could
    // swallow the gift, and setGold() ignores a negative sum.
    repairStoredRange(KEY_VISIBLE_GOLD, 0, GOLD_MAX);
    repairStoredRange(KEY_CURRENT_LEVEL_UNLOCK, 0, LEVEL_COUNT);
    repairStoredRange(KEY_THEME, 0, THEME_COUNT);
    aimOn = storage->getIntegerByKey(KEY_AIM) == 1 || GameOptions::instance().aim;
    // The first-run gift, once per install.
    if (storage->getIntegerByKey(KEY_GOLD_GIFT) < 1) {
        // Coins first, mark second: a run that ends between the two writes gives the gift again at
        // the next start instead of losing it.
        setGold(getGold() + GOLD_GIFT_AMOUNT);
        storage->setIntegerByKey(KEY_GOLD_GIFT, GOLD_GIFT_MARK);
    }
}

int GameProgress::getGold() {
    return CommonStorage::shareCommonStorage()->getIntegerByKey(KEY_VISIBLE_GOLD);
}

void GameProgress::setGold(int n) {
    if (n < 0) return;
    // Kept where a gain added to it cannot overflow.
    if (n > GOLD_MAX) n = GOLD_MAX;
    CommonStorage::shareCommonStorage()->setIntegerByKey(KEY_VISIBLE_GOLD, n);
}

// The range is not checked here, so callers pass SPEED_SLOW to SPEED_SUPER; another value stays in
// use until the next construction repairs it.
void GameProgress::setSpeedLevel(int n) {
    speedLevel = n;
    CommonStorage::shareCommonStorage()->setIntegerByKey(KEY_SPEED_LEVEL, n);
}

void GameProgress::setAimOn(bool on) {
    aimOn = on;
    CommonStorage::shareCommonStorage()->setIntegerByKey(KEY_AIM, on ? 1 : 0);
}

int GameProgress::getCurrentLevelUnlock() {
    return CommonStorage::shareCommonStorage()->getIntegerByKey(KEY_CURRENT_LEVEL_UNLOCK);
}

void GameProgress::unlockAfter(int levelPlayed) {
    const int unlocked = getCurrentLevelUnlock();
    // Moves one step at most, however far ahead the played level is: with 3 unlocked, playing
    // level 9 gives 4, and replaying level 2 changes nothing.
    if (unlocked < levelPlayed) {
        CommonStorage::shareCommonStorage()->setIntegerByKey(KEY_CURRENT_LEVEL_UNLOCK,
                                                             unlocked + 1);
    }
}

int GameProgress::getScoreByLevel(int level) {
    return CommonStorage::shareCommonStorage()->getIntegerByKey(
        scoreKey(level, speedLevel).c_str());
}

bool GameProgress::setScoreByLevel(int level, int newScore) {
    const std::string key = scoreKey(level, speedLevel);
    CommonStorage* storage = CommonStorage::shareCommonStorage();
    // A level never scored reads as 0, so a first result of 0 is not a new best.
    if (newScore <= storage->getIntegerByKey(key.c_str())) return false;
    storage->setIntegerByKey(key.c_str(), newScore);
    return true;
}

int GameProgress::getTheme() {
    return CommonStorage::shareCommonStorage()->getIntegerByKey(KEY_THEME);
}

void GameProgress::nextTheme() {
    int theme = getTheme() + 1;
    if (theme > THEME_COUNT) theme = 1;
    CommonStorage::shareCommonStorage()->setIntegerByKey(KEY_THEME, theme);
}
