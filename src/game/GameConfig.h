// GameConfig: the values that come with the game rather than with the code: store links,
// leaderboard identifiers, the connectivity probe's address and the boards service's.
//
// Read once, on first use, from "config.json" at the data root, or from the file given
// with --config. A missing or malformed file gives one log line and the built-in values;
// a single missing or mistyped field gives one log line and its built-in value.
#pragma once

#include <array>
#include <string>

struct GameConfig {
    static constexpr size_t BOARD_COUNT = 8;  // classic at speeds 1..4, then endless 1..4

    std::string probeUrl;
    std::string shareLinkIos;
    std::string shareLinkAndroid;
    std::string rateLinkIos;
    std::string rateLinkAndroid;
    std::string leaderboardPrefixIos;
    std::array<std::string, BOARD_COUNT> leaderboardsAndroid;
    // The boards service ("http://host:port", no trailing slash); "" when the game has none
    // (the leaderboard button then stays as the platform has it). Optional in the file.
    std::string boardsUrl;

    // The values the game falls back to.
    static GameConfig builtIn();
    // Parses `text`; `source` names the file in log lines.
    static GameConfig parse(const std::string& text, const std::string& source);
    // Reads and parses a file; missing or unreadable gives the built-in values.
    static GameConfig loadFile(const std::string& path);

    // The process-wide values (loaded on first call).
    static const GameConfig& get();
    // Forgets the loaded values so the next get() reads the file again (tests).
    static void reload();
};
