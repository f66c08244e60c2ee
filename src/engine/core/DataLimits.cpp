#include "engine/core/DataLimits.h"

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

namespace {

uint32_t le(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// A side read from a header, clamped: sides are below 2^31; anything larger is damage.
int side(uint32_t v) { return v > 0x7fffffffu ? 0x7fffffff : static_cast<int>(v); }

// WebP: "RIFF", a size, "WEBP", then the first chunk: lossy ("VP8 ": its key frame's
// 14-bit sides at 26), lossless ("VP8L": a signature byte, then 14-bit sides less one) or
// extended ("VP8X": the canvas's 24-bit sides less one at 24).
bool webpSize(const unsigned char* h, int& width, int& height, std::string& why) {
    const std::string chunk(reinterpret_cast<const char*>(h) + 12, 4);
    if (chunk == "VP8 ") {
        if (h[23] != 0x9d || h[24] != 0x01 || h[25] != 0x2a) {
            why = "is a WebP picture with a damaged header";
            return false;
        }
        width = side(le(h + 26, 2) & 0x3fff);
        height = side(le(h + 28, 2) & 0x3fff);
    } else if (chunk == "VP8L") {
        if (h[20] != 0x2f) {
            why = "is a WebP picture with a damaged header";
            return false;
        }
        const uint32_t bits = le(h + 21, 4);
        width = side((bits & 0x3fff) + 1);
        height = side(((bits >> 14) & 0x3fff) + 1);
    } else if (chunk == "VP8X") {
        width = side(le(h + 24, 3) + 1);
        height = side(le(h + 27, 3) + 1);
    } else {
        why = "is a WebP file of no known kind";
        return false;
    }
    return true;
}

}  // namespace

bool pictureSize(const std::string& path, int& width, int& height, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[30] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    const auto got = in ? sizeof h : static_cast<size_t>(in.gcount());
    if (got >= 16 && std::string(reinterpret_cast<char*>(h), 4) == "RIFF" &&
        std::string(reinterpret_cast<char*>(h) + 8, 4) == "WEBP") {
        if (got < sizeof h) {
            why = "is too short to be a WebP picture";
            return false;
        }
        return webpSize(h, width, height, why);
    }
    if (got < 24) {
        why = "is too short to be a PNG picture";
        return false;
    }
    static const unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The first chunk is always the header: its type at 12, width and height after it.
    if (std::equal(SIGNATURE, SIGNATURE + 8, h) == false ||
        std::string(reinterpret_cast<char*>(h) + 12, 4) != "IHDR") {
        why = "is not a PNG or WebP picture";
        return false;
    }
    auto be32 = [&](int at) {
        return (uint32_t{h[at]} << 24) | (uint32_t{h[at + 1]} << 16) | (uint32_t{h[at + 2]} << 8) |
               h[at + 3];
    };
    width = side(be32(16));
    height = side(be32(20));
    return true;
}

}  // namespace engine::datalimits
