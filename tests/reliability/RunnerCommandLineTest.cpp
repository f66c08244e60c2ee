// The runners' command lines: --help, wrong words, and SIGTERM or SIGINT ending a run with
// its summary instead of killing it mid-way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace {

// Starts the three built runners as real child processes and judges them from outside, by exit
// status and printed text. Commands that end by themselves go through run(), which blocks until
// their output closes. The signal test needs the pid of a child still running, so it forks and
// execs directly, sends the output to a file and polls catches() before it signals.
const std::string TOOLS = std::string(TESSELLON_BINARY_DIR) + "/tools/";
const std::string MONKEY = TOOLS + "monkey/monkey";
const std::string SOAK = TOOLS + "soak/soak";
const std::string STOREKILL = TOOLS + "storekill/storekill";

struct Ran {
    // Stays -1 when popen fails or the child does not exit normally, so it matches neither 0 nor
    // 2.
    int status = -1;
    std::string output;
};

Ran run(const std::string& command) {
    Ran r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    // pclose returns a wait status, not the exit code, hence the unpacking below.
    const int s = pclose(p);
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return r;
}

TEST(RunnerCommandLine, HelpExitsZeroAndWrongWordsExitTwoWithOneLine) {
    struct Case {
        std::string command;
        int status;
        const char* says;
    };
    // The wrong words cover a misspelt option, a missing value, a non-number, negative numbers and
    // a word without an option.
    const Case cases[] = {
        {MONKEY + " --help", 0, "usage: monkey"},
        {SOAK + " --help", 0, "usage: soak"},
        {STOREKILL + " --help", 0, "usage: storekill"},
        {MONKEY + " --evnets 10", 2, "unknown option --evnets"},
        {SOAK + " --hours", 2, "--hours needs a value"},
        {SOAK + " --hours two", 2, "--hours two"},
        {STOREKILL + " --runs -3", 2, "--runs -3"},
        {STOREKILL + " 10", 2, "unknown option 10"},
        {MONKEY + " --seed -1", 2, "--seed -1"},
    };
    for (const Case& c : cases) {
        const Ran r = run(c.command);
        EXPECT_EQ(r.status, c.status) << c.command << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.command << "\n" << r.output;
    }
}

// Whether `pid` has a handler of its own for `sig` (the caught set of /proc/PID/status).
bool catches(pid_t pid, int sig) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        // Signal n is bit n - 1 of the mask: SIGTERM (15) tests 0x4000, SIGINT (2) tests 0x2.
        return (mask >> (sig - 1)) & 1u;
    }
    return false;
}

TEST(RunnerCommandLine, TermAndIntEndARunWithItsSummary) {
    struct Case {
        std::vector<std::string> argv;
        int sig;
        const char* summary;
    };
    // The amounts are huge so that the signal, not a finished run, ends the process.
    const Case cases[] = {
        {{MONKEY, "--events", "100000000"}, SIGTERM, "monkey: stopped by signal 15"},
        {{SOAK, "--hours", "1000"}, SIGINT, "soak: stopped by signal 2"},
        {{STOREKILL, "--runs", "100000"}, SIGTERM, "storekill: stopped by signal 15"},
    };
    const test::TempDir dir{"runners"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv[0]);
        const std::string out = dir.str() + "/out.txt";
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Both streams share one descriptor and so one file offset; neither overwrites the
            // other.
            dup2(fd, 1);
            dup2(fd, 2);
            std::vector<char*> argv;
            for (const std::string& a : c.argv) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only if execv fails; _exit keeps the forked copy from running the test
            // program's exit handlers or flushing its buffers.
            _exit(127);
        }
        // The signal goes once the runner has its handler (before that it would only kill it).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!catches(pid, c.sig) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        kill(pid, c.sig);
        int status = 0;
        // Reaping the child first means the file read below holds all it wrote.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        std::ifstream in(out);
        std::stringstream said;
        said << in.rdbuf();
        ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal\n" << said.str();
        // A runner must exit by itself with 143 for SIGTERM and 130 for SIGINT.
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.sig) << said.str();
        EXPECT_NE(said.str().find(c.summary), std::string::npos) << said.str();
    }
}

}  // namespace
