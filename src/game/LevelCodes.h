// Level codes of the shipped levels, and the start of a level from a code.
#pragma once

#include <string>

namespace levelcodes {

// The code of classic level `level` (1..), read from its compiled layout in the data folder.
bool classicLevelCode(int level, std::string& code, std::string& why);
// Sets the game up to play a code's level (not a test play); false with `why` when the
// code is refused or its level cannot be won.
bool startFromCode(const std::string& text, std::string& why);

}  // namespace levelcodes
