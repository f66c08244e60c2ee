/*
 * Stores command-line values straight into the caller's variables and turns a stop signal into a
 * flag the run polls. The parser finds each word in the option table and calls that option's
 * setter, which writes its target only after the whole text passes. The signal handler just
 * records a number, read later by the run's loop and the exit status.
 */
#include "RunnerCommandLine.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace runner {

namespace {
volatile std::sig_atomic_t requested = 0;
extern "C" void onStop(int sig) { requested = sig; }
}  // namespace

// Options take effect in order, so a repeated one keeps its last value, and those before a bad
// word are already stored.
int parse(int argc, char** argv, const char* usage, const std::vector<Option>& options) {
    const char* tool = argc > 0 ? argv[0] : "runner";
    if (const char* slash = std::strrchr(tool, '/')) tool = slash + 1;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        const Option* found = nullptr;
        for (const Option& o : options)
            if (word == o.name) found = &o;
        if (!found) {
            std::fprintf(stderr, "%s: unknown option %s (try --help)\n", tool, word.c_str());
            return EXIT_USAGE;
        }
        const char* value = nullptr;
        if (found->takesValue) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: %s needs a value (try --help)\n", tool, found->name);
                return EXIT_USAGE;
            }
            value = argv[++i];
        }
        if (!found->set(value)) {
            std::fprintf(stderr, "%s: %s %s: not a value it takes (try --help)\n", tool,
                         found->name, value ? value : "");
            return EXIT_USAGE;
        }
    }
    return -1;
}

// The setter holds a reference, so `out` must outlive it.
std::function<bool(const char*)> whole(long& out, long min) {
    return [&out, min](const char* v) {
        char* end = nullptr;
        // strtol sets errno on overflow but never clears it.
        errno = 0;
        const long n = std::strtol(v, &end, 10);
        if (errno != 0 || end == v || *end != '\0' || n < min) return false;
        out = n;
        return true;
    };
}

std::function<bool(const char*)> seed(unsigned long long& out) {
    return [&out](const char* v) {
        char* end = nullptr;
        errno = 0;
        // strtoull would accept "-1" and wrap it to 18446744073709551615.
        if (*v == '-') return false;
        const unsigned long long n = std::strtoull(v, &end, 10);
        if (errno != 0 || end == v || *end != '\0') return false;
        out = n;
        return true;
    };
}

std::function<bool(const char*)> real(double& out) {
    return [&out](const char* v) {
        char* end = nullptr;
        errno = 0;
        const double d = std::strtod(v, &end);
        // Written as !(d >= 0) so that NaN is refused too.
        if (errno != 0 || end == v || *end != '\0' || !(d >= 0)) return false;
        out = d;
        return true;
    };
}

void catchStopSignals() {
    // Zero flags keep the handler installed after the first signal.
    struct sigaction sa {};
    sa.sa_handler = onStop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

int stopSignal() { return requested; }

int exitStatus(bool failed) {
    if (failed) return 1;
    // SIGINT (2) gives 130, SIGTERM (15) gives 143.
    return requested ? 128 + requested : 0;
}

}  // namespace runner
