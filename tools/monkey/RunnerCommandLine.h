// The runners' command lines (monkey, soak, storekill): every word must be one of the
// runner's options; --help prints the usage and exits 0; an unknown option, a missing
// value or a value that is no number is one line on stderr and exit status 2. SIGTERM and
// SIGINT ask the run to stop: the runner ends after the event, frame or run under way,
// prints its summary as at the end, and exits with 128 + the signal (or its failure).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace runner {

inline constexpr int EXIT_USAGE = 2;

struct Option {
    const char* name;  // "--events"
    // Takes the value (nullptr for a switch); false when the value is refused.
    std::function<bool(const char*)> set;
    bool takesValue = true;
};

// -1: go on with the run; otherwise the exit status to return at once.
int parse(int argc, char** argv, const char* usage, const std::vector<Option>& options);

// The value setters of the options: a whole number (at least `min`), a real number.
std::function<bool(const char*)> whole(long& out, long min = 0);
std::function<bool(const char*)> seed(unsigned long long& out);
std::function<bool(const char*)> real(double& out);

// From now on SIGTERM and SIGINT set the stop request instead of ending the process.
void catchStopSignals();
// The signal that asked the run to stop, 0 while none came.
int stopSignal();
// The exit status of a run that found `failed` or not and may have been stopped.
int exitStatus(bool failed);

}  // namespace runner
