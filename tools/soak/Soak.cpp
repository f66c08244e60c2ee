// soak: the game plays itself (autoplay, item drops on) through every classic level in
// turn, then endless games, for a given number of simulated hours; the invariants of
// tools/monkey/Invariants.h are checked after every frame and the resident memory is
// sampled every simulated minute (after the first tenth of the run it must not grow).
//
//   soak [--hours H] [--seed S] [--level-minutes M] [--endless-minutes M]
//        [--from-run N] [--runs N]
//   --from-run N starts at run N (its level and seed as in a whole soak; the runs before it
//   are not played, so the save folder starts empty); --runs N stops after N runs.
//   exit status 0: no invariant failed and memory held
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GameDriver.h"
#include "Invariants.h"
#include "RunnerCommandLine.h"
#include "engine/platform/App.h"
#include "game/GameOptions.h"
#include "play/PlayConstants.h"
#include "play/PlayScene.h"

namespace fs = std::filesystem;

namespace {

constexpr long FRAMES_PER_MINUTE = 60 * 60;
// Memory may settle a little after warm-up (allocator pools); more than this is growth.
constexpr double GROWTH_ALLOWED_MB = 8.0;

// Under the address sanitizer the resident memory holds its quarantine of freed blocks and
// its shadow memory, which fill up over hours: growth is not judged there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool JUDGE_GROWTH = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool JUDGE_GROWTH = false;
#else
constexpr bool JUDGE_GROWTH = true;
#endif
#else
constexpr bool JUDGE_GROWTH = true;
#endif

double residentMb() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    double hours = 10;
    unsigned long long seed = 1;
    long levelMinutes = 10, endlessMinutes = 30;
    long fromRun = 1, runLimit = -1;
    const int parsed = runner::parse(
        argc, argv,
        "usage: soak [--hours H] [--seed S] [--level-minutes M] [--endless-minutes M]\n"
        "            [--from-run N] [--runs N]\n"
        "  the game plays itself through every level in turn, then endless games, for H\n"
        "  simulated hours (default 10) from seed S (default 1); each classic level at most M\n"
        "  minutes (10), each endless game M (30); --from-run N starts at run N, --runs N\n"
        "  stops after N runs. SIGTERM or SIGINT ends the run after its frame, with the\n"
        "  summary. exit status: 0 no failure and memory held, 1 a failure, 2 a wrong\n"
        "  command line, 128 + N stopped by signal N\n",
        {{"--hours", runner::real(hours)},
         {"--seed", runner::seed(seed)},
         {"--level-minutes", runner::whole(levelMinutes, 1)},
         {"--endless-minutes", runner::whole(endlessMinutes, 1)},
         {"--from-run", runner::whole(fromRun, 1)},
         {"--runs", runner::whole(runLimit, 1)}});
    if (parsed >= 0) return parsed;
    runner::catchStopSignals();
    std::string save = (fs::temp_directory_path() / "tessellon-soak-XXXXXX").string();
    if (!mkdtemp(save.data())) return 3;

    const long totalFrames = static_cast<long>(hours * 60 * FRAMES_PER_MINUTE);
    long frames = 0, failures = 0, runs = 0, wins = 0, overs = 0, endlessRuns = 0;
    double warmMb = 0, peakMb = 0, lastMb = 0;
    Invariants invariants;
    std::vector<std::string> broken;
    std::map<std::string, long> kinds;
    int level = 1;
    bool endless = false;
    // Every classic level in turn, then an endless game, then round again.
    auto nextRun = [&] {
        if (endless) {
            endless = false;
            level = 1;
        } else if (++level > play::LEVEL_FILE_COUNT) {
            endless = true;
        }
    };
    for (; runs + 1 < fromRun; ++runs) nextRun();
    const long firstRun = runs;

    while (frames < totalFrames && (runLimit < 0 || runs - firstRun < runLimit) &&
           !runner::stopSignal()) {
        GameOptions& options = GameOptions::instance();
        options.autoplay = true;
        options.drops = true;
        options.startLevel = endless ? 0 : level;
        options.startEndless = endless;
        DriverOptions o;
        o.saveDir = save;
        o.seed = seed + static_cast<uint64_t>(runs);
        GameDriver game(o);  // it resets the options when it goes
        ++runs;
        const long cap = (endless ? endlessMinutes : levelMinutes) * FRAMES_PER_MINUTE;
        const char* result = "running";
        for (long f = 0; f < cap && frames < totalFrames; ++f) {
            game.step(1);
            ++frames;
            invariants.check(broken);
            for (const std::string& line : broken) {
                // The kind of failure is its wording up to the first figure.
                const std::string kind = line.substr(0, line.find_first_of("-0123456789("));
                if (++kinds[kind] <= 3)
                    std::fprintf(stderr, "soak: run %ld (seed %llu, %s, level %d) frame %ld: %s\n",
                                 runs, static_cast<unsigned long long>(o.seed),
                                 endless ? "endless" : "classic", endless ? 1 : level, f,
                                 line.c_str());
                ++failures;
            }
            broken.clear();
            if (frames % FRAMES_PER_MINUTE == 0) {
                lastMb = residentMb();
                // The warm-up is the first tenth of the run (at least its first minute).
                if (frames <= totalFrames / 10 || warmMb == 0)
                    warmMb = std::max(warmMb, lastMb);
                else
                    peakMb = std::max(peakMb, lastMb);
            }
            if (PlayScene* field = PlayScene::running())
                result = field->results().getStats().result;
            if (std::strcmp(result, "running") != 0) break;
            if (engine::App::instance().isEnding() || runner::stopSignal()) break;
        }
        if (std::strcmp(result, "win") == 0)
            ++wins;
        else if (std::strcmp(result, "over") == 0)
            ++overs;
        if (endless) ++endlessRuns;
        nextRun();
    }
    const bool grew = JUDGE_GROWTH && peakMb > warmMb + GROWTH_ALLOWED_MB;
    for (const auto& [kind, n] : kinds)
        std::printf("soak: %ld frames with \"%s...\"\n", n, kind.c_str());
    std::printf(
        "soak: %.2f simulated hours (%ld frames), %ld runs (%ld endless), %ld won, %ld lost, "
        "%ld play frames and %ld ball checks, %ld balls left the walls, %ld invariant failures\n",
        double(frames) / (60.0 * FRAMES_PER_MINUTE), frames, runs - firstRun, endlessRuns, wins,
        overs, invariants.playFramesChecked(), invariants.ballChecks(), invariants.escapes(),
        failures);
    std::printf(
        "soak: resident memory %.1f MB after warm-up, %.1f MB at most after, %.1f MB at the "
        "end%s\n",
        warmMb, peakMb, lastMb,
        grew           ? " (GREW)"
        : JUDGE_GROWTH ? ""
                       : " (not judged under the address sanitizer)");
    std::error_code ec;
    fs::remove_all(save, ec);
    if (const int sig = runner::stopSignal()) std::printf("soak: stopped by signal %d\n", sig);
    return runner::exitStatus(failures != 0 || grew);
}
