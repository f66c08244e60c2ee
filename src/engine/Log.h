// Log lines (printf-style). Each line goes to stderr, to the --log file when one is set,
// and to the in-memory capture that tests read.
#pragma once

#include <string>
#include <vector>

namespace engine {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace logsink {
void setFile(const std::string& path);
void setQuiet(bool quiet);  // no stderr (tests)
const std::vector<std::string>& captured();
void clearCaptured();
}  // namespace logsink

}  // namespace engine
