// A whole service for a test: `scripts/boards up` in a folder of the test's own (its own
// PostgreSQL, Redis and tessellon-boards on free ports), a plain HTTP client, players with
// their keys, and genuine runs played by the game's autoplay.
#pragma once

#include <sodium.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "support/TempDir.h"

namespace boardstest {

struct HttpAnswer {
    int status = 0;
    std::string body;
    nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
};

// One request on a new connection; `headers` are extra lines ("Name: value").
HttpAnswer request(int port, const std::string& method, const std::string& target,
                   const std::string& body = "",
                   const std::map<std::string, std::string>& headers = {});

// Runs a shell command; its output (standard output only unless the command joins them),
// its exit status into `status` when given.
std::string capture(const std::string& cmd, int* status = nullptr);
// The whole of a file (empty when it cannot be read).
std::string readAll(const std::filesystem::path& p);

struct Player {
    unsigned char seed[crypto_sign_SEEDBYTES];
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    std::string name;
    Player(std::string displayName);
    std::string key() const;
    // The body of POST /v1/runs for `runText`, signed over `signedName` (the name sent
    // unless given).
    std::string envelope(const std::string& runText, const std::string& signedName = "") const;
    // Writes the key as the game keeps it (player.json) into the save folder `save`.
    void keepIn(const std::filesystem::path& save) const;
};

class Service {
public:
    // Starts the service; `options` go to tessellon-boards (BOARDS_OPTIONS).
    explicit Service(const std::string& options = "");
    ~Service();
    int port() const { return port_; }
    // Runs `scripts/boards ARGS` on this service's folder; its exit status.
    int boards(const std::string& args) const;
    const std::filesystem::path& dir() const { return dir_.path(); }
    // Runs `redis-cli ARGS` against this service's Redis.
    std::string redis(const std::string& args) const;
    // Kills the service process with SIGKILL.
    void killService() const;

private:
    test::TempDir dir_{"boards"};
    std::string options_;
    int port_ = 0;
};

// Plays with the game's autoplay into the save folder `save`, as `player` (whose key the
// run's random start is bound to): classic level `level` (0: the endless script) with
// `seed`; returns the text of the run file it kept.
std::string playRun(const std::filesystem::path& save, int level, int seed, const Player& player);

}  // namespace boardstest
