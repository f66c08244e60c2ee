// Log lines (printf-style), in two levels. log() is a warning or an error: it goes to
// stderr, to the --log file when one is set, and to a test's capture when one is on.
// logDetail() is what only a curious player or a developer wants (a platform service that
// shows nothing on this system, the connectivity probe's steps): the --log file and a
// capture take it always, stderr only with --verbose or TESSELLON_VERBOSE=1.
// A running game keeps no line in memory; a test turns the capture on to read its lines.
#pragma once

#include <string>
#include <vector>

namespace engine {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace logsink {
// The environment variable that turns the details on for stderr ("1", "yes" or "true").
inline constexpr const char* VERBOSE_VARIABLE = "TESSELLON_VERBOSE";
void setFile(const std::string& path);
void setQuiet(bool quiet);      // no stderr (tests)
void setVerbose(bool verbose);  // the details on stderr too
bool verbose();
// Tests: keep every line in memory from now on (off: no line is kept, the kept ones go).
void setCapture(bool on);
const std::vector<std::string>& captured();
void clearCaptured();
}  // namespace logsink

}  // namespace engine
