// The checks the long runners make after every frame: on the play field (balls inside the
// walls and top bar unless below the bottom edge, flying balls' speeds inside the envelope
// of the speed bands, bricksLeft equal to the breakable bricks on the field, lives -1 to 4)
// and in the game state (coins never negative, the unlocked level never falling and rising
// by at most one at a time, the speed level 1 to 4).
#pragma once

#include <string>
#include <vector>

class Invariants {
public:
    // Appends a line per broken rule to `failures`.
    void check(std::vector<std::string>& failures);
    long playFramesChecked() const { return playFrames_; }
    long ballChecks() const { return ballChecks_; }

private:
    void checkField(std::vector<std::string>& failures);
    int lastUnlock_ = -1;
    long playFrames_ = 0;
    long ballChecks_ = 0;
};
