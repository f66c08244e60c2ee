/*
 * Reads and writes UTF-8 one code point at a time. decode does the checking, and length and clean
 * both step through a string by the byte count it returns: length gives up at the first bad
 * sequence, while clean skips it and goes on.
 */
#include "engine/core/Utf8.h"

namespace engine::utf8 {

// On 0 the value in cp means nothing: it may be untouched or half built, so callers test the
// result first. Example: C3 A9 starts with 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
size_t decode(const std::string& s, size_t i, uint32_t& cp) {
    if (i >= s.size()) return 0;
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
    // A sequence cut off by the end of the string is refused before its missing bytes are read.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and code points past Unicode.
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // least is indexed by sequence length, so C0 80 (n = 2, cp = 0) fails as 0 < 0x80.
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// Does no checking of cp. Example: 0x20AC takes the three-byte branch and gives E2 82 AC.
void append(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

size_t length(const std::string& s) {
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++chars) {
        uint32_t cp = 0;
        const size_t n = decode(s, i, cp);
        if (n == 0) return SIZE_MAX;
        i += n;
    }
    return chars;
}

size_t previousStart(const std::string& s, size_t end) {
    if (end > s.size()) end = s.size();
    if (end == 0) return 0;
    // With "a" followed by C3 A9 and end = 3, i goes from 2 to 1 and stops at the lead byte C3.
    size_t i = end - 1;
    // Back over continuation bytes, at most three of them.
    while (i > 0 && end - i < 4 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return i;
}

bool isHidden(uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029 ||
           (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
}

std::string clean(const std::string& text, size_t maxChars) {
    std::string out;
    size_t chars = 0;
    for (size_t i = 0; i < text.size() && chars < maxChars;) {
        uint32_t cp = 0;
        const size_t n = decode(text, i, cp);
        if (n == 0) {
            // Moves one byte only, so a valid character right after a bad byte is still found.
            ++i;
            continue;
        }
        if (!isHidden(cp)) {
            out.append(text, i, n);
            // Only kept characters count towards maxChars; hidden ones use up none of it.
            ++chars;
        }
        i += n;
    }
    return out;
}

}  // namespace engine::utf8
