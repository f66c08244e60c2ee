/*
 * Makes, stores and uses the player's signing key. openOrCreate() takes a 32-byte seed from the
 * player file or from random bytes, derives the key pair from it, and returns a player only once a
 * key and a name are on disk. envelope() signs a run with the secret half, while boundStart()
 * mixes the public half into a run's random seed, which startIsBound() checks by computing it
 * again. Both openOrCreate() and setName() store through write(). Without libsodium, the functions
 * that need it return empty, zero or false.
 */
#include "game/BoardsPlayer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/DataLimits.h"
#include "engine/core/Log.h"
#include "game/PlayerName.h"

#ifdef TESSELLON_HAVE_SODIUM
#include <sodium.h>
#endif

namespace fs = std::filesystem;

namespace runbinding {

#ifdef TESSELLON_HAVE_SODIUM
std::string toHex(const unsigned char* data, size_t size) {
    // sodium_bin2hex ends its text with a NUL, so the buffer has one character more than the
    // digits and the last is dropped afterwards: 32 bytes need 65 characters and give 64.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), data, size);
    hex.pop_back();
    return hex;
}

bool fromHex(const std::string& hex, unsigned char* out, size_t size) {
    if (hex.size() != size * 2) return false;
    size_t written = 0;
    if (sodium_hex2bin(out, size, hex.data(), hex.size(), nullptr, &written, nullptr) != 0)
        return false;
    // Parsing that stops early at a character that is no hex digit yields fewer bytes than asked,
    // which is refused here.
    return written == size;
}

#else
std::string toHex(const unsigned char*, size_t) { return {}; }
bool fromHex(const std::string&, unsigned char*, size_t) { return false; }
#endif

}  // namespace runbinding

namespace {

#ifdef TESSELLON_HAVE_SODIUM
constexpr size_t MAX_FILE_BYTES = 4096;

bool ready() {
    // sodium_init() gives 1 when the library was already started, so only a negative result is a
    // failure. The static makes the call happen once and keeps its answer.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

using runbinding::fromHex;
using runbinding::toHex;

// Writes `text` to `path` readable by its owner only: a temporary file, flushed, renamed.
bool writePrivate(const fs::path& path, const std::string& text, std::string& why) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path temp = path.string() + ".new";
    // The mode given to open() counts only when the file is created. A leftover temporary file
    // would keep its own permissions, so it is removed first.
    fs::remove(temp, ec);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = "cannot write " + temp.string();
        return false;
    }
    bool ok = true;
    size_t done = 0;
    // write() may take only part of the text, so the loop goes on from the first byte not yet
    // written.
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    // The call stands before "&& ok" so that it runs even after a failed write; close() below does
    // the same, or the descriptor would leak. Flushing before the rename keeps the final name from
    // pointing at data that is not yet on disk.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        fs::rename(temp, path, ec);
        ok = !ec;
    }
    if (!ok) {
        why = "cannot write " + path.string();
        fs::remove(temp, ec);
    }
    return ok;
}
#endif

}  // namespace

bool BoardsPlayer::available() {
#ifdef TESSELLON_HAVE_SODIUM
    return ready();
#else
    return false;
#endif
}

std::optional<BoardsPlayer> BoardsPlayer::openOrCreate(const std::string& saveDir) {
#ifdef TESSELLON_HAVE_SODIUM
    if (!ready()) {
        engine::log("boards: the signature library cannot start: no player key");
        return std::nullopt;
    }
    if (saveDir.empty()) return std::nullopt;
    BoardsPlayer p;
    p.saveDir_ = saveDir;
    const fs::path path = fs::path(saveDir) / FILE_NAME;
    std::error_code ec;
    bool loaded = false;
    if (fs::exists(path, ec)) {
        std::string text, why;
        nlohmann::json doc;
        std::string detail;
        if (!engine::datalimits::readBoundedFile(path.string(), MAX_FILE_BYTES, text, why)) {
            // why says it
        } else if (engine::datalimits::parseJson(text, doc, detail) !=
                       engine::datalimits::ParseResult::Ok ||
                   !doc.is_object()) {
            why = "is not JSON";
        } else if (!doc.contains("secret") || !doc["secret"].is_string() ||
                   !fromHex(doc["secret"].get<std::string>(), p.seed_.data(), p.seed_.size())) {
            why = "holds no key";
        } else {
            loaded = true;
            const std::string name = doc.value("name", std::string());
            std::string nameWhy;
            // A refused name does not cost the player the key: name_ stays empty and a name is
            // made from the key further down.
            if (validPlayerName(name, nameWhy)) p.name_ = name;
        }
        if (!loaded) {
            const fs::path aside = path.string() + ".broken";
            // The old file is moved away before the new key is written, since write() replaces
            // whatever stands at this path.
            fs::rename(path, aside, ec);
            engine::log("boards: %s %s: kept as %s, a new player key is made", path.c_str(),
                        why.c_str(), aside.c_str());
        }
    }
    if (!loaded) randombytes_buf(p.seed_.data(), p.seed_.size());
    // The same seed gives the same pair every time, so the seed is the only key material read from
    // the file.
    crypto_sign_seed_keypair(p.public_.data(), p.secret_.data(), p.seed_.data());
    p.keyHex_ = toHex(p.public_.data(), p.public_.size());
    if (p.name_.empty()) {
        // A name until the player picks one: "Player" and the key's first digits.
        std::string digits = p.keyHex_.substr(0, 4);
        // Only the letters need changing: a key that starts with 3fa9 gives "Player 3FA9".
        for (char& c : digits)
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
        p.name_ = "Player " + digits;
        loaded = false;  // written with its name
    }
    if (!loaded) {
        std::string why;
        // A key that could not be stored would be a different one at the next start, so no player
        // is returned.
        if (!p.write(why)) {
            engine::log("boards: %s: no player key", why.c_str());
            return std::nullopt;
        }
        engine::log("boards: a new player key is kept in %s", path.c_str());
    }
    return p;
#else
    (void)saveDir;
    return std::nullopt;
#endif
}

bool BoardsPlayer::write(std::string& why) const {
#ifdef TESSELLON_HAVE_SODIUM
    // Of these fields openOrCreate() reads back "secret" and "name"; the public key is derived
    // again from the seed.
    const nlohmann::json doc = {{"format", 1},
                                {"secret", toHex(seed_.data(), seed_.size())},
                                {"key", keyHex_},
                                {"name", name_}};
    return writePrivate(fs::path(saveDir_) / FILE_NAME, doc.dump() + "\n", why);
#else
    why = "built without signatures";
    return false;
#endif
}

bool BoardsPlayer::setName(const std::string& name, std::string& why) {
    if (!validPlayerName(name, why)) return false;
    // The old name is put back when the write fails, so memory and file keep the same name.
    const std::string before = name_;
    name_ = name;
    if (!write(why)) {
        name_ = before;
        return false;
    }
    return true;
}

std::string BoardsPlayer::envelope(const std::string& runText) const {
#ifdef TESSELLON_HAVE_SODIUM
    // These exact bytes are what is signed, so whoever checks the signature must rebuild them in
    // the same order with the same line breaks. The key and name are covered as well as the run:
    // changing either in the envelope makes the signature fail.
    const std::string message = "tessellon run\n" + keyHex_ + "\n" + name_ + "\n" + runText;
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), secret_.data());
    return nlohmann::json{{"player", keyHex_},
                          {"name", name_},
                          {"run", runText},
                          {"signature", toHex(sig, sizeof sig)}}
        .dump();
#else
    (void)runText;
    return {};
#endif
}

std::pair<uint64_t, std::string> BoardsPlayer::boundStart(uint64_t basis) const {
    // splitmix64's finaliser spreads a counter-like basis over all 64 bits.
    uint64_t z = basis + 0x9E3779B97F4A7C15ull;
    // Each step can be undone (an xor with a shifted copy, a product with an odd number modulo
    // 2^64), so two different bases never give the same nonce.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    char nonce[17];
    // Padded with zeros to 16 digits, plus the NUL: 0x1a becomes "000000000000001a". boundSeed()
    // hashes this text, not the number, so the padding is part of the result.
    std::snprintf(nonce, sizeof nonce, "%016llx", static_cast<unsigned long long>(z));
    return {runbinding::boundSeed(keyHex_, nonce), nonce};
}

namespace runbinding {

uint64_t boundSeed(const std::string& keyHex, const std::string& nonce) {
#ifdef TESSELLON_HAVE_SODIUM
    if (!ready()) return 0;
    const std::string text = "tessellon seed\n" + keyHex + "\n" + nonce;
    unsigned char d[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    uint64_t seed = 0;
    // Goes from the eighth byte down so that d[0] ends up lowest: bytes 01 02 followed by six
    // zeros give 0x0201, which is 513.
    for (int i = 7; i >= 0; --i) seed = (seed << 8) | d[i];
    return seed;
#else
    (void)keyHex;
    (void)nonce;
    return 0;
#endif
}

bool startIsBound(const std::string& keyHex, const Start& start, std::string& why) {
    if (start.nonce.empty()) {
        why = "the run's random start is bound to no player (no \"nonce\")";
        return false;
    }
    // The right seed is not enough: a start with any draws counted is refused too, with the same
    // message.
    if (start.draws != 0 || start.seed != boundSeed(keyHex, start.nonce)) {
        why = "the run's random start is not this player's";
        return false;
    }
    return true;
}

std::string digestHex(const std::string& text) {
#ifdef TESSELLON_HAVE_SODIUM
    if (!ready()) return {};
    unsigned char d[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return toHex(d, sizeof d);
#else
    (void)text;
    return {};
#endif
}

}  // namespace runbinding
