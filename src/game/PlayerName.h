// The display name a player shows on the boards: 1..PLAYER_NAME_MAX_CHARS characters of
// valid UTF-8, no control characters, no marks that turn text around or hide it, no
// leading, trailing or doubled spaces. The game checks a name before keeping it and the
// boards service checks it again before storing it.
#pragma once

#include <cstddef>
#include <string>

inline constexpr size_t PLAYER_NAME_MAX_CHARS = 24;

// False with `why` set when `name` is not one the boards take.
bool validPlayerName(const std::string& name, std::string& why);
