/*
 * Turns players' keys and signatures between hex and bytes and checks Ed25519 signatures with
 * libsodium, leaving hex, name rules and digests to the shared game code.
 */
#include "Players.h"

#include <sodium.h>

#include <vector>

#include "game/BoardsPlayer.h"
#include "game/PlayerName.h"

namespace boards {

using runbinding::fromHex;
using runbinding::toHex;

std::optional<PlayerKey> parseKey(const std::string& hex) {
    PlayerKey key{};
    if (!fromHex(hex, key.data(), key.size())) return std::nullopt;
    return key;
}

std::string keyHex(const PlayerKey& key) { return toHex(key.data(), key.size()); }

bool validName(const std::string& name, std::string& why) { return validPlayerName(name, why); }

// Signer and checker must build identical bytes: a change to the first line, the order or the
// newlines makes existing signatures fail. No newline follows the run's text.
std::string runMessage(const std::string& keyHexText, const std::string& name,
                       const std::string& runText) {
    return "tessellon run\n" + keyHexText + "\n" + name + "\n" + runText;
}

bool signatureValid(const PlayerKey& key, const std::string& signatureHex,
                    const std::string& message) {
    unsigned char sig[crypto_sign_BYTES];
    // Malformed hex counts as an invalid signature and never reaches libsodium.
    if (!fromHex(signatureHex, sig, sizeof sig)) return false;
    return crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), key.data()) == 0;
}

std::string digestHex(const std::string& text) { return runbinding::digestHex(text); }

}  // namespace boards
