/*
 * Runs the game as a child process and compares two autoplay runs of one level, one started by its
 * number and one by its printed code. The comparison needs three runs in order: the first prints
 * the code, the next two play and write JSON reports, which are then read back and compared. Each
 * run gets a freshly emptied folder under the build tree, so no saved progress passes between
 * them.
 */
#include "support/CodePlay.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace fs = std::filesystem;

CodeRun runTessellon(const std::string& args, const std::string& tag) {
    const fs::path dir = fs::path(TESSELLON_BINARY_DIR) / "code_play" / tag;
    fs::remove_all(dir);
    fs::create_directories(dir / "save");
    std::ostringstream cmd;
    cmd << "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" << TESSELLON_EXE << "' --headless"
        << " --data '" << TESSELLON_TEST_DATA_DIR << "' --save '" << (dir / "save").string() << "' "
        << args << " 2>&1";
    // Returned as it stands, with exitCode -1, when the pipe can't be opened.
    CodeRun run;
    FILE* pipe = popen(cmd.str().c_str(), "r");
    if (!pipe) return run;
    // A line longer than 511 characters arrives in pieces, which the appending joins again.
    std::array<char, 512> buf{};
    while (fgets(buf.data(), buf.size(), pipe)) run.output += buf.data();
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

namespace {

// Null for a file that can't be opened, discarded for bad JSON; neither passes the caller's
// is_object() check.
nlohmann::json readReport(const fs::path& file) {
    std::ifstream in(file);
    return in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
}

}  // namespace

void expectSameRunAsClassic(int level, int seed, const std::string& tag) {
    const std::string name = tag + "_level" + std::to_string(level);
    SCOPED_TRACE(name);
    const CodeRun code = runTessellon("--level-code " + std::to_string(level), name + "_code");
    ASSERT_EQ(code.exitCode, 0) << code.output;
    // The code must be the first line printed, stderr included; without a newline the whole output
    // is taken.
    const std::string text = code.output.substr(0, code.output.find('\n'));
    EXPECT_LE(text.size(), 100u);
    const fs::path dir = fs::path(TESSELLON_BINARY_DIR) / "code_play";
    const std::string common = "--autoplay --seed " + std::to_string(seed) + " --max-frames 72000";
    const fs::path classicReport = dir / (name + "_classic.json");
    const fs::path codeReport = dir / (name + "_fromcode.json");
    const CodeRun a = runTessellon(
        common + " --level " + std::to_string(level) + " --report '" + classicReport.string() + "'",
        name + "_classic");
    const CodeRun b = runTessellon(
        common + " --code " + text + " --report '" + codeReport.string() + "'", name + "_fromcode");
    ASSERT_EQ(a.exitCode, 0) << a.output;
    ASSERT_EQ(b.exitCode, 0) << b.output;
    nlohmann::json ra = readReport(classicReport), rb = readReport(codeReport);
    ASSERT_TRUE(ra.is_object() && rb.is_object());
    EXPECT_EQ(ra.value("mode", ""), "classic");
    EXPECT_EQ(rb.value("mode", ""), "code");
    // These two fields differ by design and are dropped, so that the rest can be compared as a
    // whole.
    for (nlohmann::json* r : {&ra, &rb}) {
        r->erase("mode");
        r->erase("level");
    }
    EXPECT_EQ(ra, rb) << "classic: " << ra.dump() << "\ncode: " << rb.dump();
}
