#include "game/PlayerName.h"

#include <cstdint>

namespace {

// The length of the UTF-8 sequence starting at `s[i]` and its code point; 0 when invalid.
size_t utf8At(const std::string& s, size_t i, uint32_t& cp) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and code points past Unicode.
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

bool validPlayerName(const std::string& name, std::string& why) {
    size_t chars = 0;
    uint32_t previous = 0;
    for (size_t i = 0; i < name.size();) {
        uint32_t cp = 0;
        const size_t n = utf8At(name, i, cp);
        if (n == 0) {
            why = "the name is not valid UTF-8";
            return false;
        }
        // Control characters (C0, DEL, C1), line and paragraph separators, and the marks
        // that turn text around or hide it.
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029 ||
            (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
            (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF) {
            why = "the name holds a control character";
            return false;
        }
        if (cp == ' ' && (chars == 0 || previous == ' ')) {
            why = "the name starts with a space or has two in a row";
            return false;
        }
        previous = cp;
        ++chars;
        i += n;
    }
    if (chars == 0 || chars > PLAYER_NAME_MAX_CHARS) {
        why = "the name must be 1 to " + std::to_string(PLAYER_NAME_MAX_CHARS) + " characters";
        return false;
    }
    if (previous == ' ') {
        why = "the name ends with a space";
        return false;
    }
    return true;
}
