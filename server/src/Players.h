// Players: an Ed25519 public key (made by the game on first use) and a display name. Each
// run a player sends is signed with the key's secret half over runMessage().
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "game/PlayerName.h"

namespace boards {

using PlayerKey = std::array<unsigned char, 32>;

constexpr size_t NAME_MAX_CHARS = PLAYER_NAME_MAX_CHARS;

// 64 lowercase or uppercase hex digits; nullopt otherwise.
std::optional<PlayerKey> parseKey(const std::string& hex);
std::string keyHex(const PlayerKey& key);

// A name is 1..NAME_MAX_CHARS characters of valid UTF-8 with no control characters, no
// leading or trailing space and no run of spaces; false with `why` set otherwise.
bool validName(const std::string& name, std::string& why);

// What a signature covers: the key, the name and the run's text, each on its own line.
std::string runMessage(const std::string& keyHexText, const std::string& name,
                       const std::string& runText);
// The detached Ed25519 signature (128 hex digits) of `message` by `key`.
bool signatureValid(const PlayerKey& key, const std::string& signatureHex,
                    const std::string& message);

// SHA-256 of `text`, as 64 hex digits.
std::string digestHex(const std::string& text);

}  // namespace boards
