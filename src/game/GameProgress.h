// The player's persistent progress, kept in the store (CommonStorage) and on disk as soon
// as each operation returns: coins, the unlocked level, best scores per level and speed
// level, the theme, the speed level and the aim setting. Stored values out of their range
// (speed 1..4, coins 0..GOLD_MAX, unlock count 0..LEVEL_COUNT, theme 0..THEME_COUNT) are
// repaired when it is made, with one log line each; a first run gets its gift of coins.
#pragma once

class GameProgress {
public:
    GameProgress();

    int getGold();
    // A negative amount is ignored: the stored coins stay as they were. More than GOLD_MAX
    // is kept as GOLD_MAX.
    void setGold(int n);
    int getSpeedLevel() const { return speedLevel; }
    void setSpeedLevel(int n);
    // Aim (KEY_AIM): on when stored as 1, or for this run when --aim asked for it.
    bool getAimOn() const { return aimOn; }
    void setAimOn(bool on);
    int getCurrentLevelUnlock();
    // Raises the unlock count by one when it is below `levelPlayed`.
    void unlockAfter(int levelPlayed);
    // Best score of `level` at the current speed level.
    int getScoreByLevel(int level);
    // Stores `newScore` only when it beats the stored best strictly; true when it did.
    bool setScoreByLevel(int level, int newScore);
    int getTheme();
    // The theme after this one, 1 -> 2 -> 1 (0 -> 1 on the first change), stored.
    void nextTheme();
    bool canWatchAds() const { return watchAds; }
    void adsWatched() { watchAds = false; }

private:
    int speedLevel = 0;
    bool aimOn = false;
    bool watchAds = true;
};
