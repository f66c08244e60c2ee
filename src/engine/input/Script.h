// Scripts: a running game driven one command a line (tests, demos, bug reports), and the
// node dump they inspect. The language and the dump format are in docs/scripts.md.
//
//   wait N | down X Y | move X Y | up X Y | tap X Y      (frame pixels, origin top left)
//   tapnode PATH | key back | type TEXT | shot FILE.png | dump FILE.json
//   expect PATH PROPERTY VALUE | expect PATH exists true|false | quit
//   waitfor PATH PROPERTY VALUE   (as expect, tried each frame for up to WAITFOR_SECONDS)
//
// A script is parsed whole before the game starts: a line that cannot be parsed is an
// error naming its line (exit code 2). A failed expect prints what it expected and what it
// found and ends the run with exit code 3. The run ends (exit code 0) after the last line.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Handles.h"

namespace engine {

class Node;

// Finds a node by a slash-separated list of names: each name is looked for among all the
// descendants of the previous match (the first among `root`'s); where several match, the
// one drawn on top wins. "" names `root` itself. nullptr when a name is not found.
Node* findNodeByPath(Node* root, const std::string& path);

// One node's dump entry (without its children when `withChildren` is false).
nlohmann::ordered_json dumpNode(Node* node, bool withChildren);
// JSON text with every float to two decimals.
std::string formatDump(const nlohmann::ordered_json& value, int indent = 2);

class ScriptRunner {
public:
    static constexpr int EXIT_PARSE_ERROR = 2;
    static constexpr int EXIT_EXPECT_FAILED = 3;
    // A script is read whole; a recorded hour of play is about 4 MB.
    static constexpr size_t MAX_SCRIPT_BYTES = 64u << 20;
    // The longest a waitfor line holds the script (wall time: it waits for the outside).
    static constexpr int WAITFOR_SECONDS = 60;

    // Reads and parses a script file; false with error() set ("FILE:LINE: what").
    [[nodiscard]] bool load(const std::string& file);
    [[nodiscard]] bool parse(const std::string& text, const std::string& sourceName);
    const std::string& error() const { return error_; }

    // Runs the commands from the App's frame hook, starting with the next frame.
    void install();
    // Told of each command as it is run, with its line in the file and its verb
    // (benchmarks time the walk a script drives, part by part).
    void setOnCommand(std::function<void(int line, const std::string& verb)> onCommand) {
        onCommand_ = std::move(onCommand);
    }
    bool finished() const { return next_ >= commands_.size(); }

private:
    struct Command {
        int line = 0;
        std::string verb;
        std::vector<std::string> args;
        float x = 0, y = 0;
        long count = 0;
    };

    void onFrame();
    // Runs one command; false when the run must stop here.
    bool execute(const Command& c);
    void fail(const Command& c, const std::string& message, int exitCode);
    std::string mismatch(const Command& c) const;

    std::string source_;
    std::string error_;
    std::vector<Command> commands_;
    size_t next_ = 0;
    long waitLeft_ = 0;
    bool stopped_ = false;
    bool waiting_ = false;  // a waitfor line is being tried
    std::chrono::steady_clock::time_point waitDeadline_;
    std::function<void(int, const std::string&)> onCommand_;
};

// Records a run's input as a script (--record FILE): every touch as down / move / up in
// frame pixels, every key as "key NAME" on its release, with "wait N" lines for the frames
// between them, and at the end of the run a last wait and "quit". Played back with the
// same seed and options (--script FILE), a headless run repeats the original frame for
// frame. Each line is written as it happens, so a run that crashes leaves its record.
class ScriptRecorder {
public:
    ~ScriptRecorder();
    // Opens the file and starts observing the App's input; false when it cannot be written.
    bool start(const std::string& file);
    void stop();

private:
    void line(const std::string& text);
    void waitUntilNow();
    std::unique_ptr<std::FILE, FreeWith<std::fclose>> out_;
    int observer_ = 0;
    uint64_t lastFrame_ = 0;
    // The App's shutdown hook outlives a recorder destroyed first: it checks this.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace engine
