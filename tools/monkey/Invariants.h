// The checks the long runners make after every frame: on the play field (balls inside the
// walls and top bar unless below the bottom edge; a flying ball's speed inside the band of
// its state, or, after something threw it out (a slow or fast catch, a paddle hit), on its
// way back: the correction every 0.23 s nudges it at most three times 10 %, so a ball out
// of its band must be nearer to it two corrections later, in the same state and flight;
// bricksLeft equal to the breakable bricks on the field; lives -1 to 4; the field never dead
// (no ball in play or resting, no popup, no change of screen) after its last life, nor for
// longer than a bomb's pause before it;
// a won level never ending as a game over afterwards)
// and in the game state (coins never negative, the unlocked level never falling and rising
// by at most one at a time, the speed level 1 to 4).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

class PlayScene;

class Invariants {
public:
    // Appends a line per broken rule to `failures`.
    void check(std::vector<std::string>& failures);
    long playFramesChecked() const { return playFrames_; }
    long ballChecks() const { return ballChecks_; }
    // Balls seen to leave the walls (each counted once).
    long escapes() const { return escapes_; }
    // Times a field was found dead (each stretch counted once).
    long deadFields() const { return deadFields_; }

private:
    void checkField(std::vector<std::string>& failures);
    void checkNotDead(PlayScene* field, std::vector<std::string>& failures);
    // A ball out of its band: measured against the band of one state in one flight. A new
    // state (another band) or a new flight (a launch after a rest on the paddle, which may
    // give back the speed of another state) starts a new record.
    struct OutOfBand {
        long since;      // the frame it was first seen out of its band
        float distance;  // how far out then (points per second)
        int state;       // the ball's state then
    };
    int lastUnlock_ = -1;
    long frame_ = 0;
    long escapes_ = 0;
    std::map<const void*, OutOfBand> outOfBand_;
    std::set<const void*> escaped_;
    long playFrames_ = 0;
    long ballChecks_ = 0;
    const void* deadField_ = nullptr;
    long deadFrames_ = 0;
    long deadFields_ = 0;
    const void* resultField_ = nullptr;
    bool wonSeen_ = false;
};
