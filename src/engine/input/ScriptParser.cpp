// Reading a script: one command a line, checked whole before anything runs.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/core/DataLimits.h"
#include "engine/input/Script.h"
#include "engine/input/ScriptKeys.h"

namespace engine {

using scriptkeys::keyFromName;

namespace {

// Splits off the first `count` words; the rest of the line (trimmed) is the last item.
std::vector<std::string> words(const std::string& line, size_t count, std::string* rest) {
    std::vector<std::string> out;
    size_t i = 0;
    // A line with too few words gives a shorter list, so callers check its size.
    while (out.size() < count) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        size_t j = i;
        while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
        out.push_back(line.substr(i, j - i));
        i = j;
    }
    // If the words used up the line, `i` is at its end and the rest becomes "".
    if (rest) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        size_t end = line.size();
        while (end > i && std::isspace(static_cast<unsigned char>(line[end - 1]))) --end;
        *rest = line.substr(i, end - i);
    }
    return out;
}

// The whole string must be a number: "12px" stops at the p and is refused, and so are "", "nan"
// and "1e99", which overflows to infinity. `out` is written even when the result is false.
bool toFloat(const std::string& s, float& out) {
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return !s.empty() && end && *end == '\0' && std::isfinite(out);
}

// Decimal only, so "010" is 10. Zero is allowed, "-1" is not, and "5 frames" fails because the
// scan stops at the space.
bool toCount(const std::string& s, long& out) {
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 10);
    return !s.empty() && end && *end == '\0' && out >= 0;
}

}  // namespace

// `why` completes a sentence starting with "it"; the plain "cannot be read" is left out, since the
// message already says so.
bool ScriptRunner::load(const std::string& file) {
    std::string text, why;
    if (!datalimits::readBoundedFile(file, MAX_SCRIPT_BYTES, text, why)) {
        error_ = file + ": cannot read the script" + (why == "cannot be read" ? "" : ": it " + why);
        return false;
    }
    return parse(text, file);
}

// Replaces any script parsed before and starts again at its first command.
bool ScriptRunner::parse(const std::string& text, const std::string& sourceName) {
    source_ = sourceName;
    commands_.clear();
    next_ = 0;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Captures by reference, so it reports the line being read at the moment of the call, for
    // example "demo.txt:3: unknown command: jump 5". Dropping the commands already read leaves
    // nothing of a faulty script to run, and the false result lets each check return it directly.
    auto bad = [&](const std::string& what) {
        error_ = sourceName + ":" + std::to_string(number) + ": " + what + ": " + line;
        commands_.clear();
        return false;
    };
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so the numbers match those of an
        // editor.
        ++number;
        // For files with CRLF line ends. The type verb takes its text from the raw line and would
        // otherwise type the carriage return.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string rest;
        std::vector<std::string> w = words(line, 1, &rest);
        // A # starts a comment only as the first character of the first word; "wait 5 # pause" is
        // refused as a bad count.
        if (w.empty() || w[0][0] == '#') continue;
        Command c;
        c.line = number;
        c.verb = w[0];
        if (c.verb == "wait") {
            if (!toCount(rest, c.count)) return bad("wait needs a frame count");
        } else if (c.verb == "down" || c.verb == "move" || c.verb == "up" || c.verb == "tap" ||
                   c.verb == "hover") {
            // `tail` catches anything after the two numbers, so "tap 10 20 30" is refused.
            std::string tail;
            std::vector<std::string> xy = words(rest, 2, &tail);
            if (xy.size() != 2 || !tail.empty() || !toFloat(xy[0], c.x) || !toFloat(xy[1], c.y))
                return bad(c.verb + " needs X Y in frame pixels");
        } else if (c.verb == "tapnode") {
            if (rest.empty() || rest.find_first_of(" \t") != std::string::npos)
                return bad("tapnode needs one PATH");
            c.args = {rest};
        } else if (c.verb == "key") {
            KeyCode k;
            // `k` serves only as a check here; the name is what gets stored, and execute() looks
            // it up again.
            if (!keyFromName(rest, k)) return bad("unknown key");
            c.args = {rest};
        } else if (c.verb == "shot" || c.verb == "dump") {
            if (rest.empty()) return bad(c.verb + " needs a FILE");
            // The whole rest of the line is the file name, so it may contain spaces.
            c.args = {rest};
        } else if (c.verb == "expect" || c.verb == "waitfor") {
            std::string value;
            // PATH and PROPERTY are single words, but VALUE runs to the end of the line, so "[10,
            // 20]" or a label of several words needs no quotes.
            std::vector<std::string> pp = words(rest, 2, &value);
            if (pp.size() != 2 || value.empty()) return bad(c.verb + " needs PATH PROPERTY VALUE");
            if (pp[1] == "exists" && value != "true" && value != "false")
                return bad(c.verb + " PATH exists needs true or false");
            c.args = {pp[0], pp[1], value};
        } else if (c.verb == "type") {
            // The text is the rest of the line as it stands, after the one space that
            // follows the verb: spaces at its ends are typed too.
            const size_t at = line.find(c.verb) + c.verb.size() + 1;
            // For a bare "type" `at` is 5 and the line is 4 long; this test also keeps substr from
            // being called past the end.
            if (at >= line.size()) return bad("type needs the TEXT to type");
            c.args = {line.substr(at)};
        } else if (c.verb == "quit") {
            if (!rest.empty()) return bad("quit takes nothing");
        } else {
            return bad("unknown command");
        }
        commands_.push_back(std::move(c));
    }
    error_.clear();
    return true;
}

}  // namespace engine
