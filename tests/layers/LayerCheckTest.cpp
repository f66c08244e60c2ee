// scripts/check-layers on small source trees: what it must refuse and what it must let by.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the layer check script as a separate process on small source trees written to a temporary
// folder, and judges it by its exit code and printed text. A Tree writes its files when built,
// check() runs the script on them and returns a Result, and the destructor deletes the folder. The
// tests cover single includes from a table, then the report for several faults at once, and last
// the repository's own sources.
struct Result {
    int exitCode = -1;
    std::string output;
};

// A throw-away src tree holding the given files (path relative to src, contents).
using Files = std::vector<std::pair<std::string, std::string>>;

// Owns one temporary folder for as long as the object lives. The constructor leaves the files
// complete on disk, so check() can be called straight after it.
class Tree {
public:
    explicit Tree(const Files& files) {
        std::string pattern = (fs::temp_directory_path() / "tessellon-layers-XXXXXX").string();
        // mkdtemp replaces the X characters inside the string itself, so it needs the writable
        // buffer from data(). The condition is evaluated before the path is built, so the path
        // gets the final name.
        root_ = mkdtemp(pattern.data()) ? fs::path(pattern)
                                        : fs::temp_directory_path() / "tessellon-layers";
        for (const auto& [path, text] : files) {
            const fs::path file = root_ / "src" / path;
            // The script's verdict depends on the folder a file lies in, so nested ones such as
            // engine/render are made first; opening a file does not create its parents.
            fs::create_directories(file.parent_path());
            // The unnamed stream is closed at the end of this statement, so the text is on disk
            // before the script reads it.
            std::ofstream(file) << text;
        }
    }
    // A copy would delete the same folder a second time, and the first destructor to run would
    // take the files from under the other object.
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    ~Tree() {
        // With an error code remove_all reports a failed delete here instead of throwing, and an
        // exception leaving a destructor would end the test program.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    Result check() const {
        // TESSELLON_SOURCE_DIR must be a string literal, since it is joined to its neighbours at
        // compile time. The single quotes keep a path with spaces as one word, and 2>&1 is needed
        // because the pipe carries only standard output.
        const std::string command = "'" TESSELLON_SOURCE_DIR "/scripts/check-layers' '" +
                                    (root_ / "src").string() + "' 2>&1";
        // Starts with exit code -1, which neither a pass (0) nor a refusal (1) gives, so a pipe
        // that cannot be opened fails the caller's expectation.
        Result r;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return r;
        // A line longer than the buffer arrives in several pieces, which the appending joins
        // again, so the searches in the output are not affected.
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) r.output += buffer;
        // pclose waits for the script and returns a wait status, not the exit code: on Linux, exit
        // code 1 arrives as 256 and WEXITSTATUS turns it back into 1. A script ended by a signal
        // has no exit code and gives -1.
        const int status = pclose(pipe);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

private:
    fs::path root_;
};

TEST(LayerCheck, RefusesIncludesAgainstTheOrderAndLetsTheRestBy) {
    // Each case is a tree of one file, and the headers it includes do not exist there, so the
    // verdict has to come from the file's path and the include text alone. Accepted cases leave
    // the message empty, as it is read only for refusals.
    const struct {
        const char* what;
        const char* file;
        const char* text;
        bool refused;
        const char* message;  // a part of the line naming the fault
    } cases[] = {
        {"a folder including one above it", "game/State.cpp", "#include \"screens/Menu.h\"\n", true,
         "game includes screens"},
        {"the play field reaching the top", "play/Field.cpp", "  #  include \"app/Common.h\"\n",
         true, "play includes app"},
        {"the engine including a game folder", "engine/core/Node.h",
         "#include \"bridge/PlatformBridge.h\"\n", true, "the engine includes a game folder"},
        {"game code including SDL", "screens/Menu.cpp", "#include <SDL2/SDL.h>\n", true,
         "<SDL2/SDL.h>"},
        {"game code including Box2D", "pieces/Ball.cpp", "#include <box2d/box2d.h>\n", true,
         "<box2d/box2d.h>"},
        {"game code including SQLite", "game/Store.cpp", "#include <sqlite3.h>\n", true,
         "<sqlite3.h>"},
        {"game code including libcurl", "bridge/Web.cpp", "#include <curl/curl.h>\n", true,
         "<curl/curl.h>"},
        {"a folder outside the order", "extras/Thing.cpp", "#include \"engine/core/Node.h\"\n",
         true, "not in the layer order"},
        {"a relative include up and over", "screens/Menu.cpp", "#include \"../play/PlayScene.h\"\n",
         true, "a relative include"},
        {"a relative include of a neighbour", "play/Field.cpp", "#include \"Field.h\"\n", true,
         "a relative include"},
        {"a relative include inside the engine", "engine/render/Sprite.cpp",
         "#include \"./Sprite.h\"\n", true, "a relative include"},
        {"game code including an engine-internal header", "play/Field.cpp",
         "#include \"engine/render/internal/SdlRenderer.h\"\n", true, "internal to the engine"},
        {"an engine room including a room above it", "engine/core/Node.h",
         "#include \"engine/render/Sprite.h\"\n", true, "room core includes render"},
        {"an engine source reaching above it, not one of the named ones", "engine/audio/Mixer.cpp",
         "#include \"engine/platform/App.h\"\n", true, "room audio includes platform"},
        {"an engine file outside the rooms", "engine/Window.cpp",
         "#include \"engine/core/Node.h\"\n", true, "the engine's files live in its rooms"},
        {"an include of a room the engine has not", "engine/core/Node.cpp",
         "#include \"engine/extras/Thing.h\"\n", true, "in no room of the engine"},
        {"includes downward and within a folder", "play/Field.cpp",
         "#include \"play/Field.h\"\n#include \"powerups/Kinds.h\"\n#include "
         "\"engine/core/Node.h\"\n#include <vector>\n",
         false, ""},
        {"the engine on its libraries and its rooms below", "engine/render/Window.cpp",
         "#include <SDL2/SDL.h>\n#include \"engine/core/Node.h\"\n#include "
         "\"engine/core/internal/SdlHandles.h\"\n#include \"engine/render/Sprite.h\"\n",
         false, ""},
        {"a family of the platform including the other", "engine/platform/desktop/Curl.cpp",
         "#include \"engine/platform/browser/Fetch.h\"\n", true,
         "the platform's desktop family includes the browser one"},
        {"game code including a family of the platform", "screens/Loading.cpp",
         "#include \"engine/platform/desktop/Lazy.h\"\n", true,
         "only the platform room includes its desktop family"},
        {"a lower room including a family of the platform", "engine/net/Http.cpp",
         "#include \"engine/platform/browser/Fetch.h\"\n", true,
         "only the platform room includes its browser family"},
        {"a source that once reached the application from the net room", "engine/net/Http.cpp",
         "#include \"engine/platform/App.h\"\n", true, "room net includes platform"},
        {"the shared platform on a family, a family on the shared platform",
         "engine/platform/App.cpp",
         "#include \"engine/platform/browser/Web.h\"\n#include \"engine/platform/Lazy.h\"\n", false,
         ""},
        {"a family on the shared platform and on itself", "engine/platform/browser/Web.cpp",
         "#include \"engine/platform/App.h\"\n#include \"engine/platform/browser/Web.h\"\n", false,
         ""},
        {"a back-reference the engine names", "engine/core/Node.cpp",
         "#include \"engine/input/EventDispatcher.h\"\n", false, ""},
        {"main at the top", "main.cpp",
         "#include \"app/AppDelegate.h\"\n#include \"play/Field.h\"\n", false, ""},
        {"an include in a comment", "game/State.cpp", "// #include \"play/Field.h\" comes later\n",
         false, ""},
    };
    for (const auto& c : cases) {
        // The temporary Tree lives to the end of this full statement, so its folder is still there
        // while the script runs and is gone before the next case.
        const Result r = Tree(Files{{c.file, c.text}}).check();
        // Exactly 1 is asked for, not just any failure: a script the shell cannot find gives 127,
        // which must not count as a refusal.
        EXPECT_EQ(r.exitCode, c.refused ? 1 : 0) << c.what << "\n" << r.output;
        if (c.refused) {
            // The message ties the refusal to the rule the case is about; the exit code alone
            // would also accept a refusal for another reason.
            EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << "\n" << r.output;
        }
    }
}

TEST(LayerCheck, NamesEveryFaultyLineAndCountsThem) {
    const Tree tree(
        Files{{"game/State.cpp", "#include \"game/State.h\"\n#include \"play/Field.h\"\n"},
              {"pieces/Ball.h", "#pragma once\n#include \"screens/Menu.h\"\n"}});
    const Result r = tree.check();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("game/State.cpp:2:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("pieces/Ball.h:2:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("2 include(s)"), std::string::npos) << r.output;
}

TEST(LayerCheck, TheRepositoryFollowsTheOrder) {
    // With no folder given the script chooses what to check itself. The output is dropped here,
    // which is why the failure text says to run it by hand.
    const std::string command = "'" TESSELLON_SOURCE_DIR "/scripts/check-layers' >/dev/null 2>&1";
    // The raw status is enough here, since 0 means a normal exit with code 0.
    EXPECT_EQ(std::system(command.c_str()), 0)
        << "run scripts/check-layers to see the faulty includes";
}

}  // namespace
