// RunReplay: plays a kept run (game/RunFile.h) again on this build (--replay FILE) and
// says whether it reaches the result, the score and the step it claims. The loading scene
// opens the run's level at its speed with its starting items and aim; when the field
// enters, the random source is put back where the run began (game/RunCapture.h) and each
// event is given to the field before the step that followed it when it was played.
//
// The verdict is one line of JSON on standard output:
//   {"verified":true,"result":"win","score":1234,"steps":5678}
//   {"verified":false,"reason":"...","result":..,"score":..,"steps":..}
// and the exit code is 0 for a verified run, EXIT_NOT_VERIFIED otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/RunFile.h"

class PlayScene;

class RunReplay {
public:
    static constexpr int EXIT_NOT_VERIFIED = 4;
    // Frames the loading scene may take to open the field.
    static constexpr uint64_t MAX_FRAMES_TO_FIELD = 2000;

    // Installs the frame hook for the run RunCapture holds as its replay.
    static void install();
    // What this build can play: a run of another build, or with starting items the item
    // choice does not sell (or sells once only), is refused before it is played.
    static bool playable(const RunFile& run, std::string& why);
    // The verdict on a run that cannot be played at all (unreadable, another build);
    // returns the exit code.
    static int refuse(const std::string& reason);

private:
    void frame();
    void deliver(PlayScene& scene, const RunFile::Event& e);
    void finish(bool verified, const std::string& reason, const char* result, int score,
                uint64_t steps);

    size_t next_ = 0;
    bool started_ = false;
    bool done_ = false;
};
