// The eight values a player stands on the boards with, from the player's verified runs only:
// for each speed, the classic total (the sum of the best of each level up to the level the
// player has verifiably unlocked) and the endless best. Sums are taken in 64 bits and kept
// within a 32-bit signed score.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace boards {

constexpr int SPEEDS = 4;
constexpr int BOARD_COUNT = 8;  // classic-1..4, then endless-1..4

struct VerifiedRun {
    bool endless = false;
    int level = 0;
    int speed = 1;
    int score = 0;
    bool won = false;
};

// The board's name ("classic-3", "endless-1") of index 0..7, and back (nullopt: no board).
std::string boardName(int index);
std::optional<int> boardIndex(const std::string& name);

// Levels 1..n all won (at any speed: the unlock does not depend on the speed).
int verifiedUnlock(const std::vector<VerifiedRun>& runs);

// Values by board index; a board the player has no verified run for is absent.
std::array<std::optional<int32_t>, BOARD_COUNT> boardValues(const std::vector<VerifiedRun>& runs);

// A 64-bit sum kept within int32.
int32_t clampToScore(int64_t v);

}  // namespace boards
