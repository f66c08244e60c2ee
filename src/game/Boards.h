// Boards: the game's side of the leaderboards service, when the configuration names one
// (GameConfig::boardsUrl) and the build can sign runs. Without a service every part of the
// game behaves as it always has: no key, no button, no request.
//
// With one: the player (BoardsPlayer) is opened on first use, every new run's random start
// is bound to the player's key, and the boards screen sends the runs the service does not
// have yet (BoardsClient) before showing the boards.
#pragma once

#include <optional>
#include <string>

#include "game/BoardsPlayer.h"

class Boards {
public:
    static Boards& instance();

    // A service is configured and this build can sign.
    bool enabled() const;
    // The save folder the runs and the key live in; with the boards enabled, new runs are
    // bound to the player from here on.
    void setUp(const std::string& saveDir);
    const std::string& saveDir() const { return saveDir_; }
    // The player, opened (or made) on first call; nullptr when no key can be kept.
    BoardsPlayer* player();
    // Forgets the player and the set-up (tests).
    void reset();

private:
    std::string saveDir_;
    std::optional<BoardsPlayer> player_;
    bool tried_ = false;
};
