/*
 * Formats each message into one line and, under a single lock, writes it to stderr, to an optional
 * file and to a list in memory. The settings in logsink change the same shared state that log()
 * reads.
 */
#include "engine/Log.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

namespace engine {

namespace {

struct CloseFile {
    void operator()(FILE* f) const noexcept { std::fclose(f); }
};

struct Sink {
    std::mutex mutex;
    std::unique_ptr<FILE, CloseFile> file;
    bool quiet = false;
    std::vector<std::string> captured;
};

// Built on first use, so logging also works while other static objects are still being
// constructed.
Sink& sink() {
    static Sink s;
    return s;
}

}  // namespace

void log(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Returns the full length without the terminator, even when cut. The buffer holds 1023
    // characters, so a length of 1024 takes the second pass: 1025 bytes, then trimmed to 1024.
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string line;
    if (n >= static_cast<int>(sizeof buffer)) {
        // A long line: format again into a buffer of the right size.
        line.resize(static_cast<size_t>(n) + 1);
        // The first pass used up the argument list, so it must be started again.
        va_start(args, format);
        std::vsnprintf(line.data(), line.size(), format, args);
        va_end(args);
        line.resize(static_cast<size_t>(n));
    } else if (n > 0) {
        line.assign(buffer, static_cast<size_t>(n));
    }
    while (!line.empty() && line.back() == '\n') line.pop_back();

    Sink& s = sink();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.quiet) std::fprintf(stderr, "%s\n", line.c_str());
    if (s.file) {
        std::fprintf(s.file.get(), "%s\n", line.c_str());
        // Flushed line by line, so that a crash does not lose the last ones.
        std::fflush(s.file.get());
    }
    s.captured.push_back(std::move(line));
}

namespace logsink {

void setFile(const std::string& path) {
    Sink& s = sink();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.file.reset(path.empty() ? nullptr : std::fopen(path.c_str(), "w"));
    // Written directly: log() would try to take the mutex already held here.
    if (!path.empty() && !s.file) std::fprintf(stderr, "log: cannot write %s\n", path.c_str());
}

void setQuiet(bool quiet) {
    std::lock_guard<std::mutex> lock(sink().mutex);
    sink().quiet = quiet;
}

const std::vector<std::string>& captured() { return sink().captured; }

void clearCaptured() {
    std::lock_guard<std::mutex> lock(sink().mutex);
    sink().captured.clear();
}

}  // namespace logsink

}  // namespace engine
