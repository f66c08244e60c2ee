// The tessellon program: the command line, then the engine's frame loop with the game.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/AppDelegate.h"
#include "app/GameOptions.h"
#include "engine/App.h"
#include "engine/DataLimits.h"
#include "engine/Script.h"
#include "engine/Store.h"

namespace {

constexpr int EXIT_USAGE = 2;

const char* const USAGE =
    "usage: tessellon [options]\n"
    "\n"
    "  --help            this text\n"
    "  --version         the version, then exit\n"
    "  --headless        no window and no sound device: draw offscreen, record sound calls,\n"
    "                    step as fast as possible\n"
    "  --seed N          seed of the random source (default: the clock)\n"
    "  --data DIR        the data folder (default: next to the program, or installed)\n"
    "  --save DIR        the folder of the saved progress (default: $XDG_DATA_HOME/tessellon)\n"
    "  --config FILE     configuration to use instead of the data folder's config.json\n"
    "  --frame-size WxH  the frame the game sees, in pixels (default 394x700)\n"
    "  --max-frames N    stop after N frames\n"
    "  --script FILE     drive the game with a script (see docs/scripts.md)\n"
    "  --log FILE        also write the log to FILE\n"
    "  --autoplay        the game plays itself\n"
    "  --report FILE     write a summary of the run to FILE (JSON) at the end\n"
    "  --level N         start classic level N after the logo\n"
    "  --endless         start an endless game after the logo\n"
    "  --record FILE     record the run's input to FILE\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "tessellon: %s\n(try --help)\n", message.c_str());
    return EXIT_USAGE;
}

bool parseLong(const char* s, long min, long& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (errno != 0 || !end || *end != '\0' || end == s || v < min) return false;
    out = v;
    return true;
}

bool parseSeed(const char* s, uint64_t& out) {
    if (*s == '-') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(s, &end, 10);
    if (errno != 0 || !end || *end != '\0' || end == s) return false;
    out = v;
    return true;
}

bool parseFrameSize(const std::string& s, engine::Size& out) {
    const size_t x = s.find_first_of("xX");
    if (x == std::string::npos) return false;
    long w = 0, h = 0;
    if (!parseLong(s.substr(0, x).c_str(), 1, w) || !parseLong(s.substr(x + 1).c_str(), 1, h)) return false;
    if (w > 16384 || h > 16384) return false;
    out = {static_cast<float>(w), static_cast<float>(h)};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    engine::AppOptions options;
    GameOptions& game = GameOptions::instance();
    std::string scriptFile;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options with a value take the next word.
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("tessellon %s\n", TESSELLON_VERSION);
            return 0;
        } else if (arg == "--headless") {
            options.render = engine::RenderMode::Offscreen;
            options.audio = false;
        } else if (arg == "--autoplay") {
            game.autoplay = true;
        } else if (arg == "--endless") {
            game.startEndless = true;
        } else if (arg == "--seed") {
            if (!value(v) || !parseSeed(v, options.seed)) return usageError("--seed needs a whole number");
            options.seedGiven = true;
        } else if (arg == "--data") {
            if (!value(v) || !*v) return usageError("--data needs a folder");
            options.dataDir = v;
        } else if (arg == "--save") {
            if (!value(v) || !*v) return usageError("--save needs a folder");
            options.saveDir = v;
        } else if (arg == "--config") {
            if (!value(v) || !*v) return usageError("--config needs a file");
            // A missing file gives the built-in values (the log says so); a folder, a device
            // or a pipe, or a file too large, is refused here.
            std::string why;
            if (!engine::datalimits::isBoundedRegularFile(v, engine::datalimits::MAX_FILE_BYTES, why) &&
                why != "cannot be read")
                return usageError(std::string("--config ") + v + " " + why);
            game.configFile = v;
        } else if (arg == "--frame-size") {
            if (!value(v) || !parseFrameSize(v, options.frameSize))
                return usageError("--frame-size needs WxH, for example 1080x1920");
            options.frameSizeGiven = true;
        } else if (arg == "--max-frames") {
            long n = 0;
            if (!value(v) || !parseLong(v, 0, n)) return usageError("--max-frames needs a count");
            options.maxFrames = n;
        } else if (arg == "--script") {
            if (!value(v) || !*v) return usageError("--script needs a file");
            scriptFile = v;
        } else if (arg == "--log") {
            if (!value(v) || !*v) return usageError("--log needs a file");
            options.logFile = v;
        } else if (arg == "--report") {
            if (!value(v) || !*v) return usageError("--report needs a file");
            game.reportFile = v;
        } else if (arg == "--record") {
            if (!value(v) || !*v) return usageError("--record needs a file");
            game.recordFile = v;
        } else if (arg == "--level") {
            long n = 0;
            if (!value(v) || !parseLong(v, 1, n) || n > 100000) return usageError("--level needs a level number");
            game.startLevel = static_cast<int>(n);
        } else {
            return usageError("unknown option " + arg);
        }
    }

    // A script is read whole before anything starts: a bad line stops here.
    engine::ScriptRunner script;
    if (!scriptFile.empty() && !script.load(scriptFile)) {
        std::fprintf(stderr, "%s\n", script.error().c_str());
        return engine::ScriptRunner::EXIT_PARSE_ERROR;
    }

    // One save folder, one game: a second game would lose coins to the first.
    const std::string saveDir = options.saveDir.empty() ? engine::defaultSaveDir() : options.saveDir;
    engine::SaveFolderLock saveLock;
    if (saveLock.take(saveDir) == engine::SaveFolderLock::Result::InUse) {
        const std::string by =
            saveLock.holder() > 0 ? " (process " + std::to_string(saveLock.holder()) + ")" : std::string();
        std::fprintf(stderr,
                     "tessellon: the save folder %s is in use by another game%s; close that one first, or give "
                     "this one its own folder with --save DIR\n",
                     saveDir.c_str(), by.c_str());
        return engine::SaveFolderLock::EXIT_IN_USE;
    }

    engine::App& app = engine::App::instance();
    app.configure(options);
    if (!scriptFile.empty()) script.install();
    engine::ScriptRecorder recorder;
    if (!game.recordFile.empty() && !recorder.start(game.recordFile)) {
        std::fprintf(stderr, "tessellon: cannot write the record %s\n", game.recordFile.c_str());
        return EXIT_USAGE;
    }
    AppDelegate delegate;
    return app.run(delegate);
}
