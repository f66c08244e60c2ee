// The manual page the build writes says what the program does: every option of --help is
// in its OPTIONS section and nothing else is, it renders without a roff warning, and its
// exit statuses are the program's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "engine/input/Script.h"
#include "engine/store/Store.h"

namespace {

const std::string MAN_PAGE = std::string(TESSELLON_BINARY_DIR) + "/man/tessellon.6";

// What a shell command writes on its standard output (and error, when asked to).
std::string output(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    if (!pipe) return text;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        text.append(buffer.data(), n);
    return text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text of one section (".SH NAME" up to the next .SH).
std::string section(const std::string& page, const std::string& name) {
    const size_t at = page.find(".SH " + name + "\n");
    if (at == std::string::npos) return "";
    const size_t end = page.find("\n.SH ", at + 1);
    return page.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::set<std::string> matches(const std::string& text, const std::regex& pattern) {
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        found.insert((*it)[1]);
    return found;
}

TEST(Manual, ListsExactlyTheOptionsOfHelp) {
    const std::string help = output(std::string("'") + TESSELLON_EXE + "' --help");
    const std::set<std::string> helpOptions = matches(help, std::regex("\n  --([a-z-]+)"));
    ASSERT_GE(helpOptions.size(), 10u) << help;

    const std::string options = section(readFile(MAN_PAGE), "OPTIONS");
    ASSERT_FALSE(options.empty()) << MAN_PAGE << " has no OPTIONS section";
    // Entries are ".B \-\-name" or ".BI "\-\-name " VALUE"; dashes are escaped.
    std::string plain = std::regex_replace(options, std::regex(R"(\\-)"), "-");
    const std::set<std::string> manOptions = matches(plain, std::regex("\n\\.BI? \"?--([a-z-]+)"));
    EXPECT_EQ(manOptions, helpOptions);
}

TEST(Manual, RendersWithoutWarnings) {
    const std::string warnings = output("groff -man -Tutf8 -ww -z '" + MAN_PAGE + "' 2>&1");
    EXPECT_EQ(warnings, "");
    const std::string page = output("MANWIDTH=80 man -l '" + MAN_PAGE + "' 2>/dev/null");
    for (const char* heading : {"OPTIONS", "EXIT STATUS", "ENVIRONMENT", "FILES"})
        EXPECT_NE(page.find(heading), std::string::npos) << heading;
}

TEST(Manual, NamesEveryExitStatusOfTheProgram) {
    const std::string statuses = section(readFile(MAN_PAGE), "EXIT STATUS");
    for (const int code :
         {0, engine::ScriptRunner::EXIT_PARSE_ERROR, engine::ScriptRunner::EXIT_EXPECT_FAILED,
          engine::SaveFolderLock::EXIT_IN_USE}) {
        EXPECT_NE(statuses.find(".B " + std::to_string(code) + "\n"), std::string::npos) << code;
    }
}

}  // namespace
