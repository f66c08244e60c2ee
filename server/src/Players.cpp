#include "Players.h"

#include <sodium.h>

#include <vector>

#include "game/PlayerName.h"

namespace boards {

namespace {

bool fromHex(const std::string& hex, unsigned char* out, size_t size) {
    if (hex.size() != size * 2) return false;
    size_t written = 0;
    if (sodium_hex2bin(out, size, hex.data(), hex.size(), nullptr, &written, nullptr) != 0)
        return false;
    return written == size;
}

std::string toHex(const unsigned char* data, size_t size) {
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), data, size);
    hex.pop_back();
    return hex;
}

}  // namespace

std::optional<PlayerKey> parseKey(const std::string& hex) {
    PlayerKey key{};
    if (!fromHex(hex, key.data(), key.size())) return std::nullopt;
    return key;
}

std::string keyHex(const PlayerKey& key) { return toHex(key.data(), key.size()); }

bool validName(const std::string& name, std::string& why) { return validPlayerName(name, why); }

std::string runMessage(const std::string& keyHexText, const std::string& name,
                       const std::string& runText) {
    return "tessellon run\n" + keyHexText + "\n" + name + "\n" + runText;
}

bool signatureValid(const PlayerKey& key, const std::string& signatureHex,
                    const std::string& message) {
    unsigned char sig[crypto_sign_BYTES];
    if (!fromHex(signatureHex, sig, sizeof sig)) return false;
    return crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), key.data()) == 0;
}

std::string digestHex(const std::string& text) {
    unsigned char d[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return toHex(d, sizeof d);
}

}  // namespace boards
