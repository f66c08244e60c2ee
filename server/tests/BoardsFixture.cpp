/*
 * Drives a real boards service from the outside: shell commands through scripts/boards start and
 * stop it, requests reach it over a plain socket, and libsodium keys sign what is sent. A test
 * builds a Service, checks its port, lets playRun have the game produce a run file for a Player,
 * and posts that Player's envelope of the text. Service's commands share one temporary folder,
 * from which the Redis port and the process id are read back. Failed requests and unreadable files
 * show up as status 0 or empty text.
 */
#include "BoardsFixture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "game/RunFile.h"

namespace boardstest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;

namespace {

// The buffer has room for two digits a byte and the closing NUL that sodium_bin2hex writes; the
// NUL is dropped, so a 32-byte key gives exactly 64 characters.
std::string hex(const unsigned char* data, size_t size) {
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.pop_back();
    return out;
}

}  // namespace

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string capture(const std::string& cmd, int* status) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // The pipe is read to its end first, so a talkative command cannot block on a full pipe while
    // it is waited for.
    const int st = pclose(p);
    if (status) *status = WEXITSTATUS(st);
    return out;
}

HttpAnswer request(int port, const std::string& method, const std::string& target,
                   const std::string& body, const std::map<std::string, std::string>& headers) {
    HttpAnswer a;
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    beast::error_code ec;
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
    if (ec) return a;
    // Written by hand, so that a test can declare a length other than the body's.
    std::string head =
        method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    // A caller's Content-Length takes the place of the computed one: the 100 MB test declares
    // 104857600 and sends only two bytes.
    if (!headers.count("Content-Length"))
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
    head += "\r\n";
    asio::write(socket, asio::buffer(head), ec);
    if (!ec) asio::write(socket, asio::buffer(body), ec);
    // A server that answers early may close before the whole body is sent: its answer is
    // still there to read.
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    beast::error_code rec;
    http::read(socket, buffer, res, rec);
    if (rec) return a;
    a.status = static_cast<int>(res.result_int());
    a.body = res.body();
    return a;
}

Player::Player(std::string displayName) : name(std::move(displayName)) {
    // The same key for the same name, so that the runs played with it are the same from
    // one test run to the next (their random start comes from the key).
    const std::string from = "tessellon test player\n" + name;
    crypto_generichash(seed, sizeof seed, reinterpret_cast<const unsigned char*>(from.data()),
                       from.size(), nullptr, 0);
    crypto_sign_seed_keypair(pk, sk, seed);
}

void Player::keepIn(const fs::path& save) const {
    fs::create_directories(save);
    std::ofstream out(save / "player.json");
    out << nlohmann::json{
        {"format", 1},
        {"secret", hex(seed, sizeof seed)},
        {"key", key()},
        {"name",
         name}}.dump();
}

std::string Player::key() const { return hex(pk, sizeof pk); }

// The signed message joins a fixed first line, key, name and run text, so changing one of them
// later breaks the signature. `signedName` enters only the message; the JSON carries `name`, so a
// different `signedName` makes the two disagree.
std::string Player::envelope(const std::string& runText, const std::string& signedName) const {
    const std::string signName = signedName.empty() ? name : signedName;
    const std::string message = "tessellon run\n" + key() + "\n" + signName + "\n" + runText;
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), sk);
    return nlohmann::json{
        {"player", key()}, {"name", name}, {"run", runText}, {"signature", hex(sig, sizeof sig)}}
        .dump();
}

Service::Service(const std::string& options) : options_(options) {
    int status = 0;
    const std::string out = capture(
        "BOARDS_OPTIONS='" + options_ + "' TESSELLON_BUILD='" + TESSELLON_BINARY_DIR + "' '" +
            TESSELLON_SOURCE_DIR + "/scripts/boards' up --fast --dir '" + dir_.str() + "' 2>&1",
        &status);
    const size_t at = out.rfind("http://127.0.0.1:");
    if (status != 0 || at == std::string::npos) {
        ADD_FAILURE() << "scripts/boards up failed:\n" << out;
        return;
    }
    // The searched prefix is 17 characters long, and stoi stops after the port's digits. On the
    // failure path above port_ stays 0.
    port_ = std::stoi(out.substr(at + 17));
}

// Runs before dir_ is destroyed, so the servers are told to stop while their folder still exists.
Service::~Service() { boards("down"); }

// Repeats the constructor's options, so `up` after a kill uses the same settings. port_ is not
// read again: tests go on with the first port.
int Service::boards(const std::string& args) const {
    int status = 0;
    capture("BOARDS_OPTIONS='" + options_ + "' TESSELLON_BUILD='" + TESSELLON_BINARY_DIR + "' '" +
                TESSELLON_SOURCE_DIR + "/scripts/boards' " + args + " --fast --dir '" + dir_.str() +
                "' 2>&1",
            &status);
    return status;
}

std::string Service::redis(const std::string& args) const {
    const std::string ports = readAll(dir_ / "ports");
    const size_t at = ports.find("REDIS_PORT=");
    // "REDIS_PORT=" is 11 characters: with it at 0 and the line's end at 15, the port is the 4
    // characters from 11.
    const std::string port = ports.substr(at + 11, ports.find('\n', at) - at - 11);
    return capture("redis-cli -h 127.0.0.1 -p " + port + " " + args);
}

void Service::killService() const {
    const long pid = std::stol(readAll(dir_ / "service.pid"));
    kill(static_cast<pid_t>(pid), SIGKILL);
    // Reaped by no one here: wait until it is gone.
    while (kill(static_cast<pid_t>(pid), 0) == 0) {
        // Signal 0 only asks whether the process exists, and a zombie still does. Its state letter
        // follows the bracketed command name, so ") Z" counts as gone, as does an unreadable stat.
        const std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
        if (stat.empty() || stat.find(") Z") != std::string::npos) break;
        sched_yield();
    }
}

std::string playRun(const fs::path& save, int level, int seed, const Player& player) {
    // The game keeps the player's key and, with a boards address configured, binds the run
    // to it.
    player.keepIn(save);
    std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") + TESSELLON_EXE +
                      "' --headless --data '" + TESSELLON_TEST_DATA_DIR + "' --config '" +
                      TESSELLON_SOURCE_DIR + "/tests/support/boards-config.json' --save '" +
                      save.string() + "' --seed " + std::to_string(seed) + " ";
    if (level > 0)
        cmd += "--autoplay --level " + std::to_string(level) + " --report '" +
               (save / "report.json").string() + "'";
    else
        cmd += std::string("--script '") + TESSELLON_SOURCE_DIR +
               "/tests/slow_paths/scripts/endless.txt'";
    EXPECT_EQ(std::system((cmd + " > /dev/null 2>&1").c_str()), 0) << cmd;
    // Reached even if the game failed, since EXPECT only records it. Endless runs are filed as
    // level 1.
    return readAll(save / RunFile::fileNameFor(level == 0, level == 0 ? 1 : level, 2));
}

}  // namespace boardstest
