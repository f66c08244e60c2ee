// The level played from a level code (MODE_CODE): its grid, whether it is the editor's
// test play, and the player's own levels kept in the save folder ("levels.json" beside
// the progress store): their names and codes, the "cleared by its maker" mark, and the
// best score of each code at each ball speed. A level from a code never touches the
// classic progress (unlocks, classic bests); coins are earned in play as anywhere.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/LevelGrid.h"

struct OwnLevel {
    std::string name;
    std::string code;
    bool clearedByMaker = false;
};

class CodeLevel {
public:
    static CodeLevel& instance();

    // -- the level being played -------------------------------------------------------------
    void set(const levelgrid::Grid& grid, bool testPlay);
    const levelgrid::Grid& grid() const { return grid_; }
    const std::string& code() const { return code_; }
    bool isTestPlay() const { return testPlay_; }
    // The test play is over (the editor is back).
    void endTestPlay() { testPlay_ = false; }
    // The layout text of the grid, as the level compiler would write it.
    std::string layoutText() const;

    // -- kept in the save folder ------------------------------------------------------------
    // Reads the file of `saveDir` (a missing or unreadable file gives no levels; a damaged
    // one is moved aside as "levels.json.broken" and logged).
    void load(const std::string& saveDir);
    const std::vector<OwnLevel>& levels() const { return levels_; }
    // Adds a level (or renames the one with the same code); returns its index.
    int save(const std::string& name, const std::string& code);
    bool rename(int index, const std::string& name);
    bool remove(int index);
    // The best score of a code at a speed (0 when none), and a new score kept when it beats it.
    int bestScore(const std::string& code, int speed) const;
    void recordScore(const std::string& code, int speed, int score);
    // The maker won the level in test play: every own level with this code gets the mark.
    void markCleared(const std::string& code);
    bool isCleared(const std::string& code) const;

private:
    bool write() const;

    levelgrid::Grid grid_;
    std::string code_;
    bool testPlay_ = false;
    std::string file_;
    std::vector<OwnLevel> levels_;
    std::map<std::string, int> best_;  // "<code> <speed>" -> score
    std::vector<std::string> cleared_;
};
