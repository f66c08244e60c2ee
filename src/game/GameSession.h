// The session fields of the game state: which level is played, in which mode, whether play
// runs or is paused, the last score, the popup and playing marks, and the starting items
// bought for the next level. In memory only; they start as the member initialisers say.
#pragma once

#include <vector>

class GameSession {
public:
    int getLevelPlaying() const { return levelPlaying; }
    void setLevelPlaying(int v) { levelPlaying = v; }
    int getGameStatus() const { return gameStatus; }
    void setGameStatus(int v) { gameStatus = v; }
    int getSoLanChoi() const { return soLanChoi; }
    void setSoLanChoi(int v) { soLanChoi = v; }
    int getModeGame() const { return modeGame; }
    void setModeGame(int v) { modeGame = v; }
    int getHighScore() const { return highScore; }
    void setHighScore(int v) { highScore = v; }
    int getScore() const { return score; }
    void setScore(int v) { score = v; }
    bool getIsPopup() const { return isPopup; }
    void setIsPopup(bool v) { isPopup = v; }
    bool getIsPlaying() const { return isPlaying; }
    void setIsPlaying(bool v) { isPlaying = v; }
    bool getIsAtPlayingScene() const { return isAtPlayingScene; }
    void setIsAtPlayingScene(bool v) { isAtPlayingScene = v; }
    // Item kinds bought for the next level (-1 for an empty slot); a copy.
    std::vector<int> getFirstitem() const { return firstItems; }
    void setFirstitem(const std::vector<int>& items) { firstItems = items; }
    // Starting items paid for and not yet applied, with the level and mode they were
    // bought for and what each cost. They outlive a play scene left before its first touch
    // (a restart from the pause popup): the item choice of the same level shows them as
    // taken, any other gives their coins back (GameManager::refundPaidItems).
    struct PaidItems {
        int level = 0;
        int mode = 0;
        std::vector<int> kinds;
        std::vector<int> prices;
    };
    const PaidItems& getPaidItems() const { return paidItems; }
    void setPaidItems(const PaidItems& items) { paidItems = items; }
    // The items have been applied on the field: nothing is owed any more.
    void clearPaidItems() { paidItems = PaidItems{}; }

private:
    int levelPlaying = 1;
    int gameStatus = 0;  // set by the loading scene before use
    int soLanChoi = 0;   // set by the loading scene before use
    int modeGame = 0;    // set by the menu's mode buttons before use
    int highScore = 0;
    int score = 0;
    bool isPopup = false;
    bool isPlaying = false;
    bool isAtPlayingScene = false;
    std::vector<int> firstItems;
    PaidItems paidItems;
};
