#include "engine/DataLimits.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace engine::datalimits {

namespace {
// Thrown from the parser's callback to stop at the first level too deep.
struct TooDeep {};
}  // namespace

ParseResult parseJson(const std::string& text, nlohmann::json& out, std::string& detail) {
    using nlohmann::json;
    const json::parser_callback_t limit = [](int depth, json::parse_event_t event, json&) {
        if ((event == json::parse_event_t::object_start ||
             event == json::parse_event_t::array_start) &&
            depth >= MAX_NESTING)
            throw TooDeep{};
        return true;
    };
    try {
        out = json::parse(text, limit);
    } catch (const TooDeep&) {
        detail = "nested deeper than " + std::to_string(MAX_NESTING) + " levels";
        out = json();
        return ParseResult::TooDeep;
    } catch (const json::exception& e) {
        detail = e.what();
        out = json();
        return ParseResult::Malformed;
    }
    return ParseResult::Ok;
}

bool isBoundedRegularFile(const std::string& path, size_t maxBytes, std::string& why) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        why = "cannot be read";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "is not a regular file";
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        why = "is " + std::to_string(st.st_size) + " bytes, more than the " +
              std::to_string(maxBytes) + " this game reads";
        return false;
    }
    return true;
}

bool readBoundedFile(const std::string& path, size_t maxBytes, std::string& text,
                     std::string& why) {
    // Opened first and judged by what was opened, so that nothing can be swapped in between:
    // O_NONBLOCK keeps a FIFO from stopping the game at the open (no writer), and the checks
    // below refuse it (and any device) before a byte is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = "cannot be read";
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    if (!ok) {
        why = "cannot be read";
    } else if (!S_ISREG(st.st_mode)) {
        why = "is not a regular file";
        ok = false;
    } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        why = "is " + std::to_string(st.st_size) + " bytes, more than the " +
              std::to_string(maxBytes) + " this game reads";
        ok = false;
    }
    // Read at most the limit even if the file grew since it was measured.
    text.clear();
    while (ok) {
        char buffer[16384];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = "cannot be read";
            ok = false;
        } else if (n == 0) {
            break;
        } else if (text.size() + static_cast<size_t>(n) > maxBytes) {
            why = "is more than the " + std::to_string(maxBytes) + " bytes this game reads";
            ok = false;
        } else {
            text.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    if (!ok) text.clear();
    return ok;
}

bool pngSize(const std::string& path, int& width, int& height, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[24] = {};
    if (!in || !in.read(reinterpret_cast<char*>(h), sizeof h)) {
        why = "is too short to be a PNG picture";
        return false;
    }
    static const unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The first chunk is always the header: its type at 12, width and height after it.
    if (std::equal(SIGNATURE, SIGNATURE + 8, h) == false ||
        std::string(reinterpret_cast<char*>(h) + 12, 4) != "IHDR") {
        why = "is not a PNG picture";
        return false;
    }
    auto be32 = [&](int at) {
        return (uint32_t{h[at]} << 24) | (uint32_t{h[at + 1]} << 16) | (uint32_t{h[at + 2]} << 8) |
               h[at + 3];
    };
    const uint32_t w = be32(16), hh = be32(20);
    // PNG sides are below 2^31; anything larger is a damaged header.
    width = w > 0x7fffffffu ? 0x7fffffff : static_cast<int>(w);
    height = hh > 0x7fffffffu ? 0x7fffffff : static_cast<int>(hh);
    return true;
}

}  // namespace engine::datalimits
