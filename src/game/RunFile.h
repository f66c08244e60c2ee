// RunFile: one played level (or endless game) as the input that played it, so that the
// same build can play it again and reach the same score. The game keeps the run of each
// stored best score, beside the saved progress:
//
//   runs/classic-L-sS.json   the best of classic level L at speed S
//   runs/endless-sS.json     the endless best at speed S
//
// A run starts when the play field enters (after the fade): the random source's state is
// taken there, and every input the field hears is kept with the fixed step it came after,
// counted from that start. See docs/boards.md for the format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Random.h"

struct RunFile {
    // What the play field heard, in the order heard.
    enum class Kind : char {
        Began = 'b',      // a finger went down on the field (or the keys' finger)
        Moved = 'm',      // it moved by `value` design points sideways
        Ended = 'e',      // it lifted
        Cancelled = 'c',  // it went without lifting (nothing launched)
        Pointer = 'h',    // the desktop pointer moved to x = `value`, no button held
        Paused = 'p',     // the player paused the field (pause button, back key, focus)
        Resumed = 'r',    // a popup over the field closed and gave it back
    };
    struct Event {
        uint64_t step = 0;  // fixed steps since the run started
        Kind kind = Kind::Began;
        float value = 0.0f;
    };
    // A digest of the field's state taken while the run was played (PlayScene::stateHash),
    // every CHECK_EVERY steps: a replay that parts from the run says at which step.
    struct Check {
        uint64_t step = 0;
        uint64_t hash = 0;
    };
    static constexpr uint64_t CHECK_EVERY = 600;

    static constexpr int FORMAT = 1;
    // A run larger than these is not kept (about two hours of play).
    static constexpr size_t MAX_BYTES = 8u << 20;
    static constexpr size_t MAX_EVENTS = 400000;
    static constexpr uint64_t MAX_STEPS = 60ull * 60 * 60 * 2;
    static constexpr size_t MAX_ITEMS = 8;  // the play code checks the kinds

    std::string build;       // the build that played it (buildId())
    bool endless = false;    // the mode
    int level = 1;           // classic: the level; endless: the level it started from
    int speed = 2;           // 1 .. 4
    bool aim = false;        // aim was on
    std::vector<int> items;  // the starting items, as the item choice left them
    float frameWidth = 394, frameHeight = 700;  // the frame, which sets the visible area
    engine::RandomState random;
    // With the boards configured, the random start is drawn from the player's key and this
    // (runbinding::boundSeed): "" for a run played without them.
    std::string nonce;
    static constexpr size_t NONCE_CHARS = 16;
    uint64_t steps = 0;  // the step in which the result was decided
    bool won = false;    // classic: won (otherwise lost); endless: always false
    int score = 0;       // the score the run claims
    std::vector<Event> events;
    std::vector<Check> checks;  // none in runs played before there were any

    // This build's name for its simulation: runs play again only on the same one.
    static std::string buildId();

    std::string toJson() const;
    // Parses and checks every field (types, ranges, the events' order); nullopt with
    // `why` set when anything is off.
    static std::optional<RunFile> parse(const std::string& text, std::string& why);

    // The file's name inside the save folder ("runs/classic-3-s2.json").
    std::string fileName() const { return fileNameFor(endless, level, speed); }
    static std::string fileNameFor(bool endless, int level, int speed);
    // Writes atomically (a temporary file renamed over the old one); false when it cannot.
    bool save(const std::string& saveDir) const;
    static std::optional<RunFile> load(const std::string& path, std::string& why);
};
