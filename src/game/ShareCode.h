// Level codes: a whole level layout as a short text that fits in a link.
//
//   TS1.<base64url, no padding>
//
// "TS" and the format version, a dot, then the payload: one byte n, n bytes of raw deflate
// of the 192 cells (row by row, each cell its kind number of levelgrid), and the CRC-32 of
// the n + 1 bytes before it (big-endian). Decoding refuses, with the reason, a text that is
// no code, an unknown version, characters outside the base64url alphabet, a payload cut
// short or too long, a wrong checksum, and cells that are no level.
#pragma once

#include <string>

#include "game/LevelGrid.h"

namespace sharecode {

inline constexpr const char* PREFIX = "TS1.";
inline constexpr int VERSION = 1;

enum class Fault {
    None,
    NotACode,        // no "TS<version>." in front
    UnknownVersion,  // "TS<n>." with a version this game does not know
    BadCharacters,   // a character outside A-Z a-z 0-9 - _, or a length no code has
    Truncated,       // shorter than its own length byte says
    TooLong,         // longer than its own length byte says
    WrongChecksum,   // the CRC-32 does not match
    BadContent,      // the cells are no level (bad deflate data, wrong size, bad kinds)
};

struct Decoded {
    Fault fault = Fault::None;
    std::string message;  // for the player: what is wrong with the code ("" when none)
    levelgrid::Grid grid;
    bool ok() const { return fault == Fault::None; }
};

// The code of a grid. The same grid always gives the same code.
std::string encode(const levelgrid::Grid& grid);
// Reads a code; spaces and line breaks around it are ignored.
Decoded decode(const std::string& code);
// The words a fault is shown with.
const char* faultMessage(Fault fault);
// The code in a pasted text: the value of "code=" in a link, or else the text itself.
std::string codeInText(const std::string& text);
// The link that opens a code in the browser game.
std::string linkFor(const std::string& code);

}  // namespace sharecode
