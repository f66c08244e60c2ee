// The results of a play scene: the lives and the score with their labels in the score bar,
// the counts of the run (for the autoplay report and the tests), and the end of a level:
// winning, losing, and a spare life spent on a new ball.
#pragma once

#include <map>
#include <string>

namespace engine {
class Label;
class Node;
}  // namespace engine

class PlayScene;

class PlayResults {
public:
    // What happened during the run, for the autoplay report and the tests. Counts only.
    struct Stats {
        int ballsLost = 0;
        int livesLost = 0;  // spare lives used up: by last balls lost and by bombs
        std::map<std::string, int> bricksBroken;  // by brick shape
        std::map<std::string, int> hits;          // ball contacts by the other piece's kind
        std::map<std::string, int> itemsDropped;  // by item kind name
        std::map<std::string, int> itemsCaught;
        const char* result = "running";  // "win" or "over" once decided
        // Pace, in frames of the game clock (60 a second). The longest wait from one broken
        // brick to the next; and, for the layout in play (the last one of an endless game),
        // the frame from which only its last tenth of breakable bricks (at least one) was
        // left, and the frames it took to break them once done.
        int lastBreakFrame = -1;
        int longestFramesBetweenBreaks = 0;
        int layoutBricks = 0;
        int lastTenthFrom = -1;
        int framesOnLastTenth = 0;
    };

    explicit PlayResults(PlayScene& field) : field_(field) {}
    PlayResults(const PlayResults&) = delete;
    PlayResults& operator=(const PlayResults&) = delete;

    // A fresh session: the starting lives, the best score to beat, and the score bar's
    // labels (`bar` may be nullptr: nothing is shown then).
    void start(engine::Node* bar);

    bool checkWin();
    // With no ball left in play: a spare life is spent on a new ball (false), or with none
    // left the level is lost (true).
    bool spendLifeOrLose();
    void GameWin();
    void GameOver();
    void updateLife();
    void updateScore();
    // A brick broke now: its shape's count and the pace of the layout.
    void countBreak(const std::string& shape);
    // A new layout of `bricks` breakable bricks is in play: its pace is measured from now.
    void layoutPlaced(int bricks);
    // Stars of a classic win: 3 with no life lost, 2 with one, 1 with more.
    static int starsForLivesLost(int livesLost);

    int getLives() const { return lives_; }
    int getScore() const { return score_; }
    int getBestScore() const { return bestScore_; }
    const Stats& getStats() const { return stats_; }

private:
    friend class PlayScene;     // contacts add points and count hits and lost balls
    friend class PowerUpState;  // a life gained, a life taken by the bomb, items dropped

    void classicWin();
    void endlessWin();
    void classicOver();
    void endlessOver();

    PlayScene& field_;
    int lives_ = 0;
    int score_ = 0;
    int bestScore_ = 0;
    engine::Label* scoreLabel_ = nullptr;
    engine::Label* lifeLabel_ = nullptr;
    Stats stats_;
};
