// BoardsPlayer: who the boards know this game as. An Ed25519 key pair (libsodium) made on
// first use and a display name, kept in the save folder (`player.json`, readable by its
// owner only, written to a temporary file and renamed, like the game's other files). A
// file that cannot be read as a key is said in the log, kept aside as `player.json.broken`
// and replaced by a new key.
//
// Runs are bound to the key: with the boards configured, a run's random start is drawn
// from the public key and a fresh nonce (boundSeed), which the run keeps. The service
// checks it, so a run file taken from another player cannot be sent as one's own: its
// random start would have to come from the sender's key, and then it plays differently.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

class BoardsPlayer {
public:
    static constexpr const char* FILE_NAME = "player.json";

    // False in a build without libsodium: no key can be made, the boards are not shown.
    static bool available();

    // The player of `saveDir`: read from its file, or made and written there. nullopt
    // (said in the log) when no key can be made or kept.
    static std::optional<BoardsPlayer> openOrCreate(const std::string& saveDir);

    // The public key, 64 lowercase hex digits.
    const std::string& key() const { return keyHex_; }
    const std::string& name() const { return name_; }
    // Checks the name (validPlayerName) and keeps it; false with `why` when refused or
    // when it cannot be written.
    bool setName(const std::string& name, std::string& why);

    // The body of POST /v1/runs for `runText`, signed.
    std::string envelope(const std::string& runText) const;
    // A random start bound to this key: (seed, nonce), the nonce made from `basis` (any
    // number that differs from run to run: the nonce need not be secret, the key binds).
    std::pair<uint64_t, std::string> boundStart(uint64_t basis) const;

private:
    bool write(std::string& why) const;

    std::string saveDir_;
    // The secret key is made again from the seed (unused in a build without libsodium).
    [[maybe_unused]] std::array<unsigned char, 32> seed_{};
    [[maybe_unused]] std::array<unsigned char, 32> public_{};
    [[maybe_unused]] std::array<unsigned char, 64> secret_{};
    std::string keyHex_;
    std::string name_;
};

namespace runbinding {

// Bytes as lowercase hex, and back (false unless `hex` is exactly `size` bytes). "" and
// false without libsodium.
std::string toHex(const unsigned char* data, size_t size);
bool fromHex(const std::string& hex, unsigned char* out, size_t size);

// The random seed of a run bound to `keyHex` by `nonce`: the first eight bytes of
// SHA-256("tessellon seed\n" key "\n" nonce), little-endian. 0 without libsodium.
uint64_t boundSeed(const std::string& keyHex, const std::string& nonce);

// Whether `run` (parsed) starts where its player's key and nonce say: false with `why`.
struct Start {
    uint64_t seed = 0;
    uint64_t draws = 0;
    std::string nonce;
};
bool startIsBound(const std::string& keyHex, const Start& start, std::string& why);

// SHA-256 of `text` as 64 hex digits ("" without libsodium): what a sent run is known by.
std::string digestHex(const std::string& text);

}  // namespace runbinding
