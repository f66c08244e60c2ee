/*
 * Turns a player's verified runs into board values and maps board indices to names. boardValues()
 * first finds the unlocked level, then the best scores, then the sums; it works only on its
 * arguments and keeps no state.
 */
#include "Values.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace boards {

// Index 6 is at least 4, so endless, and 6 % 4 + 1 makes "endless-3".
std::string boardName(int index) {
    const bool endless = index >= SPEEDS;
    return std::string(endless ? "endless-" : "classic-") + std::to_string(index % SPEEDS + 1);
}

std::optional<int> boardIndex(const std::string& name) {
    for (int i = 0; i < BOARD_COUNT; ++i)
        if (boardName(i) == name) return i;
    return std::nullopt;
}

// Stops at the first gap: wins on levels 1, 2 and 4 give 2.
int verifiedUnlock(const std::vector<VerifiedRun>& runs) {
    std::set<int> won;
    for (const VerifiedRun& r : runs)
        if (!r.endless && r.won) won.insert(r.level);
    int n = 0;
    while (won.count(n + 1)) ++n;
    return n;
}

int32_t clampToScore(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

std::array<std::optional<int32_t>, BOARD_COUNT> boardValues(const std::vector<VerifiedRun>& runs) {
    std::array<std::optional<int32_t>, BOARD_COUNT> out{};
    const int unlock = verifiedUnlock(runs);
    // The best of each (level, speed), and the endless best of each speed.
    std::map<std::pair<int, int>, int> best;
    for (const VerifiedRun& r : runs) {
        // Guards the index below: speed 5 would reach slot 8, past the end, and speed 0 would hit
        // classic-4's slot 3.
        if (r.speed < 1 || r.speed > SPEEDS) continue;
        if (r.endless) {
            auto& slot = out[SPEEDS + r.speed - 1];
            slot = std::max(slot.value_or(0), r.score);
            continue;
        }
        // A new entry starts at 0, so a negative score counts as 0.
        int& b = best[{r.level, r.speed}];
        b = std::max(b, r.score);
    }
    for (int s = 1; s <= SPEEDS; ++s) {
        // A player with classic runs at this speed stands on its board, with 0 until a
        // level is unlocked.
        int64_t sum = 0;
        bool any = false;
        for (const auto& [key, score] : best) {
            if (key.second != s) continue;
            any = true;
            if (key.first <= unlock) sum += score;
        }
        // Two bests of 1500000000 sum to 3000000000 and are stored as 2147483647.
        if (any) out[s - 1] = clampToScore(sum);
    }
    return out;
}

}  // namespace boards
