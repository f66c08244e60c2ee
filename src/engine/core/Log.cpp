/*
 * Formats printf-style lines and hands each one to stderr, an optional file and an optional list
 * in memory. Both entry points share the formatting and the writing, and differ only in the flag
 * that keeps details off stderr unless verbose is on. The settings live in one object made on
 * first use, whose mutex is held while a line is written or a setting changes.
 */
#include "engine/core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace engine {

namespace {

struct CloseFile {
    // std::unique_ptr does not call its deleter for null, so no check is needed.
    void operator()(FILE* f) const noexcept { std::fclose(f); }
};

bool verboseFromEnvironment() {
    const char* v = std::getenv(logsink::VERBOSE_VARIABLE);
    return v &&
           (std::strcmp(v, "1") == 0 || std::strcmp(v, "yes") == 0 || std::strcmp(v, "true") == 0);
}

struct Sink {
    std::mutex mutex;
    std::unique_ptr<FILE, CloseFile> file;
    bool quiet = false;
    // The environment is read once, when the sink is made; setVerbose() overrides it later.
    bool verbose = verboseFromEnvironment();
    bool capture = false;
    std::vector<std::string> captured;
};

Sink& sink() {
    static Sink s;
    return s;
}

std::string format(const char* fmt, va_list args) {
    char buffer[1024];
    va_list again;
    // The first vsnprintf uses up `args`, so a second pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
    std::string line;
    // The result excludes the terminator: 1023 characters fit, 1024 need a buffer of 1025. A
    // negative result leaves the line empty.
    if (n >= static_cast<int>(sizeof buffer)) {
        // A long line: format again into a buffer of the right size.
        line.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(line.data(), line.size(), fmt, again);
        line.resize(static_cast<size_t>(n));
    } else if (n > 0) {
        line.assign(buffer, static_cast<size_t>(n));
    }
    va_end(again);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

void write(bool detail, std::string line) {
    Sink& s = sink();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.quiet && (!detail || s.verbose)) std::fprintf(stderr, "%s\n", line.c_str());
    if (s.file) {
        std::fprintf(s.file.get(), "%s\n", line.c_str());
        // Flushed line by line, so the file is complete up to a crash.
        std::fflush(s.file.get());
    }
    if (s.capture) s.captured.push_back(std::move(line));
}

}  // namespace

void log(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string line = format(fmt, args);
    va_end(args);
    write(false, std::move(line));
}

void logDetail(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string line = format(fmt, args);
    va_end(args);
    write(true, std::move(line));
}

namespace logsink {

void setFile(const std::string& path) {
    Sink& s = sink();
    std::lock_guard<std::mutex> lock(s.mutex);
    // An empty path closes the current file; "w" empties an existing one.
    s.file.reset(path.empty() ? nullptr : std::fopen(path.c_str(), "w"));
    if (!path.empty() && !s.file) std::fprintf(stderr, "log: cannot write %s\n", path.c_str());
}

void setQuiet(bool quiet) {
    std::lock_guard<std::mutex> lock(sink().mutex);
    sink().quiet = quiet;
}

void setVerbose(bool on) {
    std::lock_guard<std::mutex> lock(sink().mutex);
    sink().verbose = on;
}

bool verbose() {
    std::lock_guard<std::mutex> lock(sink().mutex);
    return sink().verbose;
}

void setCapture(bool on) {
    std::lock_guard<std::mutex> lock(sink().mutex);
    sink().capture = on;
    if (!on) {
        sink().captured.clear();
        sink().captured.shrink_to_fit();
    }
}

const std::vector<std::string>& captured() { return sink().captured; }

void clearCaptured() {
    std::lock_guard<std::mutex> lock(sink().mutex);
    sink().captured.clear();
}

}  // namespace logsink

}  // namespace engine
