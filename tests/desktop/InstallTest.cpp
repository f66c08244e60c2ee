// `cmake --install` into a fresh prefix gives a game that starts from there with no options
// and an empty home folder, keeps its progress where the desktop's data folders are, and
// registers itself properly in the application menu.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        temp_ = std::make_unique<test::TempDir>("install");
        root_ = temp_->path();
        prefix_ = root_ / "prefix";
        installed_ = run("cmake --install " + quote(TESSELLON_BINARY_DIR) + " --prefix " +
                         quote(prefix_) + " > " + quote(root_ / "install.log") + " 2>&1");
    }
    static void TearDownTestSuite() { temp_.reset(); }
    void SetUp() override { ASSERT_EQ(installed_, 0) << "see " << (root_ / "install.log"); }

    // Starts the installed game headless from an unrelated folder with only HOME (and
    // maybe XDG_DATA_HOME) set; the script checks that the main menu came up.
    int startInstalled(const fs::path& home, const std::string& xdgDataHome) {
        fs::create_directories(home);
        const fs::path script = root_ / "menu.txt";
        std::ofstream(script) << "wait 120\nexpect btn_classic exists true\nquit\n";
        std::string env = "env -i PATH=/usr/bin:/bin HOME=" + quote(home);
        if (!xdgDataHome.empty()) env += " XDG_DATA_HOME=" + quote(xdgDataHome);
        // The sanitizer build's settings are the test run's, not the player's.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* v = std::getenv(name)) env += std::string(" ") + name + "='" + v + "'";
        }
        return run("cd / && " + env + " " + quote(prefix_ / "bin" / "tessellon") +
                   " --headless --seed 1 --script " + quote(script) + " > " +
                   quote(root_ / "run.log") + " 2>&1");
    }

    static inline std::unique_ptr<test::TempDir> temp_;  // for the whole suite
    static inline fs::path root_, prefix_;
    static inline int installed_ = -1;
};

TEST_F(Install, PutsEveryPieceInItsStandardPlace) {
    const char* files[] = {
        "bin/tessellon",
        "share/tessellon/ipad/images/image.plist",
        "share/tessellon/ipad/layers/MainScene.csb",
        "share/tessellon/fonts/Comfortaa-Bold.ttf",
        "share/tessellon/config.json",
        "share/applications/tessellon.desktop",
        "share/man/man6/tessellon.6.gz",
        "share/metainfo/org.example.tessellon.metainfo.xml",
        "share/icons/hicolor/scalable/apps/tessellon.svg",
        "share/icons/hicolor/16x16/apps/tessellon.png",
        "share/icons/hicolor/24x24/apps/tessellon.png",
        "share/icons/hicolor/32x32/apps/tessellon.png",
        "share/icons/hicolor/48x48/apps/tessellon.png",
        "share/icons/hicolor/64x64/apps/tessellon.png",
        "share/icons/hicolor/128x128/apps/tessellon.png",
        "share/icons/hicolor/256x256/apps/tessellon.png",
    };
    for (const char* f : files) EXPECT_TRUE(fs::is_regular_file(prefix_ / f)) << f;
    EXPECT_EQ(
        run("desktop-file-validate " + quote(prefix_ / "share/applications/tessellon.desktop")), 0);
    // --no-net: the metainfo's web addresses are the project's placeholder host.
    EXPECT_EQ(run("appstreamcli validate --pedantic --no-net --explain " +
                  quote(prefix_ / "share/metainfo/org.example.tessellon.metainfo.xml") + " > " +
                  quote(root_ / "appstream.log") + " 2>&1"),
              0)
        << "see " << (root_ / "appstream.log");
    EXPECT_EQ(run(quote(prefix_ / "bin/tessellon") + " --version | grep -q '^tessellon [0-9]'"), 0);
}

TEST_F(Install, StartsWithACleanHomeAndSavesInTheDataFolders) {
    struct Case {
        const char* name;
        bool xdg;  // XDG_DATA_HOME set
    };
    for (const Case c : {Case{"default", false}, Case{"XDG_DATA_HOME", true}}) {
        SCOPED_TRACE(c.name);
        const fs::path home = root_ / (std::string("home-") + (c.xdg ? "xdg" : "plain"));
        const fs::path data = root_ / "xdg-data";
        EXPECT_EQ(startInstalled(home, c.xdg ? data.string() : ""), 0)
            << "see " << (root_ / "run.log");
        const fs::path saves = c.xdg ? data / "tessellon" : home / ".local/share/tessellon";
        EXPECT_TRUE(fs::is_directory(saves)) << saves;
        EXPECT_FALSE(fs::is_empty(saves)) << saves;
    }
}

}  // namespace
