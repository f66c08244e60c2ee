// UTF-8 text as the game takes it from players and from the network: strict decoding (no
// overlong forms, no surrogates, nothing past U+10FFFF), characters counted as code
// points, and the characters that must never reach the screen (controls, line and
// paragraph separators, the marks that turn text around or hide it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine::utf8 {

// The length of the sequence starting at `s[i]` (1..4) with its code point in `cp`; 0 when
// the bytes there are no valid UTF-8.
size_t decode(const std::string& s, size_t i, uint32_t& cp);

// Appends the UTF-8 form of `cp` (a valid code point) to `out`.
void append(std::string& out, uint32_t cp);

// The number of characters in `s`, or SIZE_MAX when it is no valid UTF-8.
size_t length(const std::string& s);

// Where the last character of `s[0, end)` starts (0 when there is none).
size_t previousStart(const std::string& s, size_t end);

// C0 and C1 controls, DEL, the line and paragraph separators, the zero-width and
// direction marks, the byte order mark.
bool isHidden(uint32_t cp);

// `text` with invalid bytes and hidden characters left out, cut to `maxChars` characters.
std::string clean(const std::string& text, size_t maxChars);

}  // namespace engine::utf8
