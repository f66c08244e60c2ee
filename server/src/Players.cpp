#include "Players.h"

#include <sodium.h>

#include <vector>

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

std::optional<PlayerKey> parseKey(const std::string& hex) {
    PlayerKey key{};
    if (!fromHex(hex, key.data(), key.size())) return std::nullopt;
    return key;
}

std::string keyHex(const PlayerKey& key) { return toHex(key.data(), key.size()); }

bool validName(const std::string& name, std::string& why) {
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
    if (chars == 0 || chars > NAME_MAX_CHARS) {
        why = "the name must be 1 to " + std::to_string(NAME_MAX_CHARS) + " characters";
        return false;
    }
    if (previous == ' ') {
        why = "the name ends with a space";
        return false;
    }
    return true;
}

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
