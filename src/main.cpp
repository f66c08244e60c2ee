// The tessellon program: the command line, then the engine's frame loop with the game.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "engine/core/DataLimits.h"
#include "engine/core/Log.h"
#include "engine/input/Script.h"
#include "engine/platform/App.h"
#include "engine/store/Store.h"
#include "game/Boards.h"
#include "game/BuildChoices.h"
#include "game/GameConstants.h"
#include "game/GameOptions.h"
#include "game/LevelCodes.h"
#include "game/RunCapture.h"
#include "game/ShareCode.h"
#include "play/RunReplay.h"

namespace {

constexpr int EXIT_USAGE = 2;
// --steps: more than this a drawn frame would make a window too slow to answer.
constexpr long MAX_FRAMES_PER_DRAW = 64;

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
    "  --steps N         in a window: play N frames of one step each for every frame drawn,\n"
    "                    not following the clock (fast autoplay; the run is the same as headless)\n"
    "  --script FILE     drive the game with a script (see docs/scripts.md)\n"
    "  --log FILE        also write the log to FILE\n"
    "  --autoplay        the game plays itself\n"
    "  --autoplay=simple the game plays itself as a casual player: the paddle follows the\n"
    "                    falling ball a moment late, never aims, launches at once\n"
    "  --report FILE     write a summary of the run to FILE (JSON) at the end\n"
    "  --aim             aim on for this run: the paddle and the launch steer the ball\n"
    "  --level N         start classic level N after the logo\n"
    "  --endless         start an endless game after the logo\n"
    "  --map             show the classic levels' map after the logo\n"
    "  --lives N         spare lives at the start of a level (default 1), for trial runs\n"
    "  --record FILE     record the run's input to FILE\n"
    "  --replay FILE     play a kept run again and say whether it reaches its score\n"
    "  --lang CODE       the language of the texts, e.g. fr or en (default: the locale's)\n"
    "  --code CODE       play the level of a level code (or of a link holding one)\n"
    "  --level-code N    print the level code of classic level N, then exit\n"
    "  --open-link CODE  open a shared level's item choice (a code refused: the main menu)\n"
    "  --verbose         also show the log's details on the terminal (or TESSELLON_VERBOSE=1)\n"
    "\n"
    "exit status: 0 done; 1 the report or a script's file could not be written, or progress\n"
    "could not be saved; 2 a wrong command line or script; 3 a script's expect failed; 4 the\n"
    "save folder is in use by another game, or its lock's path holds no lock file; 128 + N\n"
    "ended by signal N\n";

// The progress of a replayed run: in memory only.
class MemoryStore : public engine::Store {
public:
    // Integers and booleans live in separate maps, so one key can hold both. Reading an absent key
    // returns the default without adding it.
    int getInteger(const std::string& key, int defaultValue) override {
        auto it = ints_.find(key);
        return it == ints_.end() ? defaultValue : it->second;
    }
    void setInteger(const std::string& key, int value) override { ints_[key] = value; }
    bool getBool(const std::string& key, bool defaultValue) override {
        auto it = bools_.find(key);
        return it == bools_.end() ? defaultValue : it->second;
    }
    void setBool(const std::string& key, bool value) override { bools_[key] = value; }
    bool isAvailable() const override { return true; }

private:
    std::map<std::string, int> ints_;
    std::map<std::string, bool> bools_;
};

// Prints to stderr and returns the exit status, so a caller can report and set its status in one
// expression.
int usageError(const std::string& message) {
    std::fprintf(stderr, "tessellon: %s\n(try --help)\n", message.c_str());
    return EXIT_USAGE;
}

// Accepts a decimal number only if it uses the whole text: "12x" and "" are refused. min is
// inclusive, and out is left alone on failure.
bool parseLong(const char* s, long min, long& out) {
    char* end = nullptr;
    // strtol reports overflow only through errno and never clears it, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (errno != 0 || !end || *end != '\0' || end == s || v < min) return false;
    out = v;
    return true;
}

bool parseSeed(const char* s, uint64_t& out) {
    // strtoull accepts a minus sign and wraps the value, so "-1" would become the largest seed
    // instead of an error.
    if (*s == '-') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(s, &end, 10);
    if (errno != 0 || !end || *end != '\0' || end == s) return false;
    out = v;
    return true;
}

bool parseFrameSize(const std::string& s, engine::Size& out) {
    // Splits at the first x: "394x700" gives 394 and 700. "394x" fails on its empty height and
    // "1x2x3" on the height "2x3".
    const size_t x = s.find_first_of("xX");
    if (x == std::string::npos) return false;
    long w = 0, h = 0;
    if (!parseLong(s.substr(0, x).c_str(), 1, w) || !parseLong(s.substr(x + 1).c_str(), 1, h))
        return false;
    // The upper bound is tested before the conversion to float, and whole numbers up to 16384 are
    // exact there.
    if (w > 16384 || h > 16384) return false;
    out = {static_cast<float>(w), static_cast<float>(h)};
    return true;
}

// What the command line asks for, filled in option by option.
struct CommandLine {
    // References, so an option's effect lands directly in main's options and in the GameOptions
    // singleton. Options handled before a refused one have already been applied; main then exits.
    engine::AppOptions& options;
    GameOptions& game;
    std::string scriptFile;
    std::string replayFile;
};

// One option: its long name, whether it takes a value (0 no, 1 yes, OPTIONAL_VALUE only as
// --name=value), what it does with it (false: the value is refused, and `refused` is the
// usage message), and the message when its value is missing or refused. `--help` and
// `--version` end the parse and are handled in main.
constexpr int OPTIONAL_VALUE = 2;
// The apply functions are lambdas without captures, which is what lets them convert to plain
// function pointers. Everything they change is reached through cl.
struct OptionRow {
    const char* name;
    int hasValue;
    bool (*apply)(const char* value, CommandLine& cl, std::string& refused);
    const char* missing;
};

// An empty value such as --data "" counts as missing.
bool needsText(const char* v) { return v && *v; }

// A row's index is the id getopt_long returns for it. The first two rows must stay in place for
// HELP and VERSION, and the table must stay below 58 rows, because ids 58 (':'), 63 ('?') and 104
// ('h') have meanings of their own in the parse.
const OptionRow OPTIONS[] = {
    {"help", false, nullptr, nullptr},
    {"version", false, nullptr, nullptr},
    {"headless", false,
     [](const char*, CommandLine& cl, std::string&) {
         cl.options.render = engine::RenderMode::Offscreen;
         cl.options.audio = false;
         return true;
     },
     nullptr},
    {"autoplay", OPTIONAL_VALUE,
     [](const char* v, CommandLine& cl, std::string&) {
         // Only the one style has a name; the plain option is the careful player.
         if (v && std::strcmp(v, "simple") != 0) return false;
         // v is null for the plain option, so this is true only for --autoplay=simple.
         cl.game.autoplaySimple = v != nullptr;
         // The assignment's own value, true, is returned as "accepted". The other simple switches
         // do the same.
         return cl.game.autoplay = true;
     },
     "--autoplay takes no style but simple"},
    {"aim", false, [](const char*, CommandLine& cl, std::string&) { return cl.game.aim = true; },
     nullptr},
    {"endless", false,
     [](const char*, CommandLine& cl, std::string&) { return cl.game.startEndless = true; },
     nullptr},
    {"map", false,
     [](const char*, CommandLine& cl, std::string&) { return cl.game.startMap = true; }, nullptr},
    {"seed", true,
     [](const char* v, CommandLine& cl, std::string&) {
         if (!parseSeed(v, cl.options.seed)) return false;
         // Zero is a valid seed, so a separate flag records that one was given.
         cl.options.seedGiven = true;
         return true;
     },
     "--seed needs a whole number"},
    {"data", true,
     [](const char* v, CommandLine& cl, std::string&) {
         // The value is stored before it is tested. That does no harm, since a refusal ends the
         // program before the options are used.
         cl.options.dataDir = v;
         return needsText(v);
     },
     "--data needs a folder"},
    {"save", true,
     [](const char* v, CommandLine& cl, std::string&) {
         cl.options.saveDir = v;
         return needsText(v);
     },
     "--save needs a folder"},
    {"config", true,
     [](const char* v, CommandLine& cl, std::string& refused) {
         if (!needsText(v)) return false;
         // A missing file gives the built-in values (the log says so); a folder, a device
         // or a pipe, or a file too large, is refused here.
         std::string why;
         // The outcome hangs on the exact words "cannot be read": that reason lets the option
         // through, and any other one is refused. Rewording it in the engine would make a missing
         // file an error here.
         if (!engine::datalimits::isBoundedRegularFile(v, engine::datalimits::MAX_FILE_BYTES,
                                                       why) &&
             why != "cannot be read") {
             refused = std::string("--config ") + v + " " + why;
             return false;
         }
         cl.game.configFile = v;
         return true;
     },
     "--config needs a file"},
    {"frame-size", true,
     [](const char* v, CommandLine& cl, std::string&) {
         if (!parseFrameSize(v, cl.options.frameSize)) return false;
         cl.options.frameSizeGiven = true;
         return true;
     },
     "--frame-size needs WxH, for example 1080x1920"},
    {"max-frames", true,
     [](const char* v, CommandLine& cl, std::string&) {
         return parseLong(v, 0, cl.options.maxFrames);
     },
     "--max-frames needs a count"},
    {"steps", true,
     [](const char* v, CommandLine& cl, std::string&) {
         long n = 0;
         // The upper bound comes from the constant, but the message below spells out 64, so both
         // must change together.
         if (!parseLong(v, 1, n) || n > MAX_FRAMES_PER_DRAW) return false;
         cl.options.framesPerDraw = static_cast<int>(n);
         return true;
     },
     "--steps needs a count from 1 to 64"},
    {"script", true,
     [](const char* v, CommandLine& cl, std::string&) {
         cl.scriptFile = v;
         return needsText(v);
     },
     "--script needs a file"},
    {"log", true,
     [](const char* v, CommandLine& cl, std::string&) {
         cl.options.logFile = v;
         return needsText(v);
     },
     "--log needs a file"},
    {"report", true,
     [](const char* v, CommandLine& cl, std::string&) {
         cl.game.reportFile = v;
         return needsText(v);
     },
     "--report needs a file"},
    {"record", true,
     [](const char* v, CommandLine& cl, std::string&) {
         cl.game.recordFile = v;
         return needsText(v);
     },
     "--record needs a file"},
    {"replay", true,
     [](const char* v, CommandLine& cl, std::string&) {
         cl.replayFile = v;
         return needsText(v);
     },
     "--replay needs a run file"},
    {"lang", true,
     [](const char* v, CommandLine& cl, std::string&) {
         cl.options.language = v;
         return needsText(v);
     },
     "--lang needs a language code, for example fr"},
    {"level", true,
     [](const char* v, CommandLine& cl, std::string& refused) {
         long n = 0;
         // Text that is not a number leaves refused empty and gets the row's general message; a
         // number above LEVEL_COUNT gets the specific one below.
         if (!parseLong(v, 1, n)) return false;
         // Nothing is played, and nothing stored, under a level that does not exist.
         if (n > LEVEL_COUNT) {
             refused = "--level " + std::string(v) +
                       ": there is no such level (the levels are 1 to " +
                       std::to_string(LEVEL_COUNT) + ")";
             return false;
         }
         cl.game.startLevel = static_cast<int>(n);
         return true;
     },
     "--level needs a level number"},
    {"lives", true,
     [](const char* v, CommandLine& cl, std::string&) {
         long n = 0;
         // Zero is allowed: no spare lives. The limit of 99 is repeated in the message.
         if (!parseLong(v, 0, n) || n > 99) return false;
         cl.game.spareLives = static_cast<int>(n);
         return true;
     },
     "--lives needs a count from 0 to 99"},
    {"level-code", true,
     [](const char* v, CommandLine& cl, std::string&) {
         long n = 0;
         // The bound keeps the cast to int in range. Whether the level exists is decided later, by
         // classicLevelCode in main.
         if (!parseLong(v, 1, n) || n > 100000) return false;
         cl.game.levelCode = static_cast<int>(n);
         return true;
     },
     "--level-code needs a level number"},
    {"code", true,
     [](const char* v, CommandLine& cl, std::string& refused) {
         if (!needsText(v)) return false;
         // Decoded here only to refuse a bad code before anything starts. The grid is dropped and
         // the text is kept.
         const sharecode::Decoded level = sharecode::decode(sharecode::codeInText(v));
         if (!level.ok()) {
             refused = "--code: " + level.message;
             return false;
         }
         cl.game.code = sharecode::codeInText(v);
         return true;
     },
     "--code needs a level code"},
    {"open-link", true,
     [](const char* v, CommandLine& cl, std::string&) {
         // Unlike --code, the value is kept as given and not decoded here, so a bad code does not
         // stop the program at the command line.
         cl.game.code = v;
         cl.game.codeFromLink = true;
         return needsText(v);
     },
     "--open-link needs a level code"},
    {"verbose", false,
     [](const char*, CommandLine&, std::string&) {
         // Takes effect during the parse itself, not through cl.
         engine::logsink::setVerbose(true);
         return true;
     },
     nullptr},
};
constexpr int OPTION_COUNT = static_cast<int>(std::size(OPTIONS));
// Row indexes in OPTIONS, compared with the id that getopt_long returns.
constexpr int HELP = 0, VERSION = 1;
constexpr int SHORT_HELP = 'h';

// Error means that the message is already printed and status is set, so main only has to return
// it.
enum class Parse { Run, Help, Version, Error };

// Reads argv through getopt_long. Every word must be a whole option name: the library's
// abbreviations, "--name=value", clusters of short options and a lone "--" are refused as
// unknown options, and so is any word that is not an option.
Parse parseCommandLine(int argc, char** argv, CommandLine& cl, int& status) {
    // Each entry has a null flag and its table index as value, which makes getopt_long return the
    // index.
    std::vector<option> longOptions;
    for (int i = 0; i < OPTION_COUNT; ++i)
        longOptions.push_back({OPTIONS[i].name,
                               OPTIONS[i].hasValue == OPTIONAL_VALUE ? optional_argument
                               : OPTIONS[i].hasValue                 ? required_argument
                                                                     : no_argument,
                               nullptr, i});
    // getopt_long finds the end of the list by this all-zero entry.
    longOptions.push_back({nullptr, 0, nullptr, 0});
    auto unknown = [&](const char* word) {
        status = usageError(std::string("unknown option ") + word);
        return Parse::Error;
    };
    opterr = 0;  // the messages are ours
    optind = 1;
    for (;;) {
        // getopt_long moves optind forward, so the position of the word about to be read is saved
        // first. It stays right because "+" also stops the library from reordering argv.
        const int at = optind;
        // "+": stop at the first word that is no option; ":": a missing value says so.
        const int id = getopt_long(argc, argv, "+:h", longOptions.data(), nullptr);
        // Three cases end the scan: optind moved, so a "--" was consumed; it did not move but
        // words remain, so a word that is no option comes next; or the line is used up.
        if (id == -1) {
            if (optind > at) return unknown(argv[at]);  // the "--" that ends options
            if (optind < argc) return unknown(argv[optind]);
            return Parse::Run;
        }
        const char* word = argv[at];
        if (id == SHORT_HELP) {
            // In a cluster such as "-hh" the first h is reported while word is still the whole
            // "-hh", so it is refused.
            if (std::strcmp(word, "-h") != 0) return unknown(word);
            return Parse::Help;
        }
        if (id == '?') return unknown(word);
        if (id == ':') {
            // A value is missing at the end of the line.
            if (optopt < 0 || optopt >= OPTION_COUNT) return unknown(word);
            // optopt holds the value of the option that lacks its argument, which is again its row
            // index.
            status = usageError(OPTIONS[optopt].missing);
            return Parse::Error;
        }
        const OptionRow& row = OPTIONS[id];
        // The library also accepts a unique beginning of a name and "--name=value". Comparing with
        // the full name refuses both: "--verb" is not "--verbose", and "--seed=5" is not "--seed".
        const std::string whole = std::string("--") + row.name;
        // An optional value comes only as --name=value.
        const bool withValue =
            row.hasValue == OPTIONAL_VALUE && optarg && word == whole + "=" + optarg;
        if (word != whole && !withValue) return unknown(word);
        // Help and version return at once, so words after them are not examined, while a mistake
        // before them is still reported. This must come before row.apply, which is null for both
        // rows.
        if (id == HELP) return Parse::Help;
        if (id == VERSION) return Parse::Version;
        std::string refused;
        if (!row.apply(optarg, cl, refused)) {
            // A specific reason wins over the row's general message.
            status = usageError(refused.empty() ? row.missing : refused);
            return Parse::Error;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    engine::AppOptions options;
    GameOptions& game = GameOptions::instance();
    // cl refers to the two objects above, so what the parse fills in is read from options and game
    // afterwards.
    CommandLine cl{options, game, {}, {}};
    int status = 0;
    switch (parseCommandLine(argc, argv, cl, status)) {
        case Parse::Run:
            break;
        case Parse::Help:
            std::fputs(USAGE, stdout);
            return 0;
        case Parse::Version:
            std::printf(
                "tessellon %s%s\n", TESSELLON_VERSION,
                PROBE_BUILT_IN ? "" : " (built without the connectivity probe: plays offline)");
            return 0;
        case Parse::Error:
            return status;
    }
    const std::string& scriptFile = cl.scriptFile;
    // Handled before the script, the save folder's lock and the boards, so printing a code works
    // while a game is running on the same folder. Zero or less means the option was not given.
    if (game.levelCode > 0) {
        engine::App::instance().configure(options);
        std::string code, why;
        if (!levelcodes::classicLevelCode(game.levelCode, code, why)) {
            std::fprintf(stderr, "tessellon: --level-code %d: %s\n", game.levelCode, why.c_str());
            return EXIT_USAGE;
        }
        std::printf("%s\n", code.c_str());
        return 0;
    }

    // A script is read whole before anything starts: a bad line stops here.
    engine::ScriptRunner script;
    if (!scriptFile.empty() && !script.load(scriptFile)) {
        std::fprintf(stderr, "%s\n", script.error().c_str());
        return engine::ScriptRunner::EXIT_PARSE_ERROR;
    }

    // A kept run played again sets the frame it was played in; it reads and keeps nothing
    // of the save folder.
    const bool replaying = !cl.replayFile.empty();
    if (replaying) {
        std::string why;
        std::optional<RunFile> run = RunFile::load(cl.replayFile, why);
        // The short circuit keeps *run from being read when loading failed. why then holds the
        // reason from load, or else from playable.
        if (!run || !RunReplay::playable(*run, why)) return RunReplay::refuse(why);
        // Replaces the size given with --frame-size, if there was one.
        options.frameSize = {run->frameWidth, run->frameHeight};
        options.frameSizeGiven = true;
        // --autoplay is dropped in a replay, so the game does not steer itself while the kept run
        // is played.
        game.autoplay = false;
        // The run is moved away here, so its frame size has to be read before this.
        RunCapture::instance().setReplay(std::move(run));
    }

    // One save folder, one game: a second game would lose coins to the first.
    const std::string saveDir =
        options.saveDir.empty() ? engine::defaultSaveDir() : options.saveDir;
    // Declared in main's own scope so that the lock object lives until app.run has returned.
    engine::SaveFolderLock saveLock;
    if (!replaying) RunCapture::instance().setSaveDir(saveDir);
    // A replayed run keeps its progress in memory: it claims no folder.
    const engine::SaveFolderLock::Result claim =
        replaying ? engine::SaveFolderLock::Result::Taken : saveLock.take(saveDir);
    // Refused and InUse end with the same exit status; only the advice differs. Here the lock's
    // path is the trouble, below it is another game.
    if (claim == engine::SaveFolderLock::Result::Refused) {
        // Played without the lock, two games could share the folder and lose coins.
        std::fprintf(stderr,
                     "tessellon: the save folder's lock %s %s; remove it, or give this game "
                     "another folder with --save DIR\n",
                     saveLock.path().c_str(), saveLock.problem().c_str());
        return engine::SaveFolderLock::EXIT_IN_USE;
    }
    if (claim == engine::SaveFolderLock::Result::InUse) {
        // The process number is shown only when the holder is known; otherwise the text is empty
        // and the sentence still reads well.
        const std::string by = saveLock.holder() > 0
                                   ? " (process " + std::to_string(saveLock.holder()) + ")"
                                   : std::string();
        std::fprintf(stderr,
                     "tessellon: the save folder %s is in use by another game%s; close that one "
                     "first, or give "
                     "this one its own folder with --save DIR\n",
                     saveDir.c_str(), by.c_str());
        return engine::SaveFolderLock::EXIT_IN_USE;
    }

    engine::App& app = engine::App::instance();
    app.configure(options);
    // After the data folder is known: the boards are on when its configuration names them
    // (read before, the configuration would be the built-in one for the whole game).
    if (!replaying) Boards::instance().setUp(saveDir);
    if (replaying) {
        // Put in place before app.run. The store starts empty, so each setting reads as its
        // default until the replay itself writes it.
        app.setStore(std::make_unique<MemoryStore>());
        RunReplay::install();
    }
    // Installed only now, after the early exits, though it was loaded before them. script,
    // recorder and delegate are all locals of main and outlive the frame loop.
    if (!scriptFile.empty()) script.install();
    engine::ScriptRecorder recorder;
    // Opened before the loop starts, so an unwritable file is reported before a single frame is
    // played and not at the end of the run.
    if (!game.recordFile.empty() && !recorder.start(game.recordFile)) {
        std::fprintf(stderr, "tessellon: cannot write the record %s\n", game.recordFile.c_str());
        return EXIT_USAGE;
    }
    AppDelegate delegate;
    // The result of the run becomes the program's exit status.
    return app.run(delegate);
}
