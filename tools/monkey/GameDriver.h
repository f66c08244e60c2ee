// GameDriver: the whole game in this process, headless, driven like a player would
// (taps on buttons, drags, the back key) one frame at a time. The long runners (monkey,
// soak, storekill) and their short test versions share it. One driver at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Node.h"

struct DriverOptions {
    std::string dataDir;  // "": the built data tree
    std::string saveDir;  // the progress folder (required)
    uint64_t seed = 1;
    bool offline = true;  // the connectivity probe always fails at once (no network)
    // Runs after the back-ends are configured and before the game starts (swap a store).
    std::function<void()> beforeStart;
};

class GameDriver {
public:
    explicit GameDriver(const DriverOptions& options);
    ~GameDriver();
    GameDriver(const GameDriver&) = delete;
    GameDriver& operator=(const GameDriver&) = delete;

    void step(int frames = 1);
    engine::Scene* scene() const;
    bool inTransition() const;

    // Buttons a finger could press now: enabled, every ancestor visible, centre on the frame.
    std::vector<engine::Node*> pressableButtons() const;
    void tapNode(engine::Node* n);
    // A finger put down, dragged in `moves` steps (one frame each) and lifted, in design points.
    void drag(engine::Vec2 from, engine::Vec2 to, int moves);
    void tap(engine::Vec2 design);
    void back();

    // The factory's current scene id (SCENE_MAIN ...; 0 before the first screen).
    int sceneId() const;
    // Whether a popup is open on the running scene.
    bool popupOpen() const;
};
