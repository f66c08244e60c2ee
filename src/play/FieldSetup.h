// The set-up of a play scene's field: the background, the walls with their bodies, the
// paddle's range between them, and the brick layouts: loading a level's layout (the
// endless mode passes over layouts it cannot use), placing it, and leaving a level none of
// whose layouts can be played.
#pragma once

#include <string>

namespace engine {
class Node;
}

class PlayScene;

class FieldSetup {
public:
    explicit FieldSetup(PlayScene& field) : field_(field) {}
    FieldSetup(const FieldSetup&) = delete;
    FieldSetup& operator=(const FieldSetup&) = delete;

    void drawBG();
    void fixWall();
    // The paddle's range between the side walls, for its size now.
    void setLimitMovePaddle();
    // Loads the layout of the level; the endless mode passes over layouts it cannot use.
    // When none can be played, leaveUnplayableLevel.
    void preapareToLoadBrick();
    // The player is told in words and, after a moment, taken back to the level map (classic)
    // or the main menu (endless); the field stays paused meanwhile.
    void leaveUnplayableLevel();
    bool isUnplayable() const { return unplayable_; }
    void loadBrick(const char* file);
    // Steps 2 to 5 of loadBrick for a layer already built: size, place (sliding in for a
    // later endless layout), add, give the bricks their bodies and count them.
    void placeBrickLayer(engine::Node* layer);
    // The layout file of a level: Level_0.csb for level 1, wrapping round after the last.
    static std::string levelFileName(int level);

private:
    PlayScene& field_;
    bool unplayable_ = false;  // no layout of the level could be played
};
