// The boards' figures on loopback, bounded in count and time (scripts/boards-bench runs it
// against an instance of its own, filled with generated players):
//
//   boards-bench --port N --pg CONNINFO --redis HOST:PORT --game PROGRAM --data DIR
//                --run FILE [--requests N] [--verifications N] [--update-seconds S]
//                [--queue-seconds S] [--service-verifiers N] [--save DIR]
//
// Prints one line a figure: the rank index rebuilt from PostgreSQL; rank, top 100 and 5
// around through the API (p50 / p99 over N requests on one kept-alive connection); rank
// updates a second from 8 connections; replays of FILE (median, and a second per thread
// with half the machine's threads replaying at once); the verification queue offered five
// times what the service's verifiers do, sent by the player of the save folder DIR that
// recorded FILE (a run's random start is bound to its player's key).
#include <sodium.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Db.h"
#include "Index.h"
#include "Verifier.h"
#include "game/BoardsPlayer.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The key scripts/boards-bench gave generated player i: sha256 of its decimal text.
std::string playerKey(long i) {
    const std::string text = std::to_string(i);
    unsigned char d[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, d, sizeof d);
    return hex;
}

struct Percentiles {
    double p50, p99;
};
Percentiles percentiles(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)]};
}

// GETs on one connection; the time of each.
std::vector<double> timeGets(int port, const std::vector<std::string>& targets, int& failures) {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    socket.set_option(asio::ip::tcp::no_delay(true));
    beast::flat_buffer buffer;
    std::vector<double> times;
    for (const std::string& t : targets) {
        const auto start = Clock::now();
        http::request<http::empty_body> req{http::verb::get, t, 11};
        req.set(http::field::host, "127.0.0.1");
        req.keep_alive(true);
        http::write(socket, req);
        http::response<http::string_body> res;
        http::read(socket, buffer, res);
        times.push_back(ms(Clock::now() - start));
        if (res.result_int() != 200) ++failures;
    }
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    std::string pg, redis, game, data, runFile, saveDir;
    int port = 0;
    long requests = 20000, verifications = 20;
    double updateSeconds = 3, queueSeconds = 10;
    long serviceVerifiers = 2;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--port")
            port = std::stoi(v);
        else if (a == "--pg")
            pg = v;
        else if (a == "--redis")
            redis = v;
        else if (a == "--game")
            game = v;
        else if (a == "--data")
            data = v;
        else if (a == "--run")
            runFile = v;
        else if (a == "--requests")
            requests = std::stol(v);
        else if (a == "--verifications")
            verifications = std::stol(v);
        else if (a == "--update-seconds")
            updateSeconds = std::stod(v);
        else if (a == "--queue-seconds")
            queueSeconds = std::stod(v);
        else if (a == "--service-verifiers")
            serviceVerifiers = std::stol(v);
        else if (a == "--save")
            saveDir = v;
    }
    if (sodium_init() < 0) return 1;
    const std::optional<BoardsPlayer> player =
        saveDir.empty() ? std::nullopt : BoardsPlayer::openOrCreate(saveDir);
    if (!player) {
        std::fprintf(stderr, "boards-bench: --save names no folder with the run's player\n");
        return 2;
    }
    const size_t colon = redis.rfind(':');
    const std::string redisHost = redis.substr(0, colon);
    const int redisPort = std::stoi(redis.substr(colon + 1));
    boards::Db db(pg);
    boards::Index index(redisHost, redisPort);

    // The rank index made again from PostgreSQL.
    const auto r0 = Clock::now();
    const int64_t rebuilt = index.rebuild(db);
    std::printf("rebuild: %lld entries in %.1f s\n", static_cast<long long>(rebuilt),
                ms(Clock::now() - r0) / 1000);
    const boards::Rows count =
        db.exec("SELECT count(*) FROM board_values WHERE board = 'classic-2'");
    const long entries = count.ok ? std::stol(count.at(0, 0)) : 0;

    // Reads through the API.
    std::mt19937_64 rng(42);
    std::uniform_int_distribution<long> anyone(1, std::max(1L, entries));
    std::vector<std::string> rank, top, around;
    for (long i = 0; i < requests; ++i) {
        rank.push_back("/v1/boards/classic-2/around/" + playerKey(anyone(rng)) + "?n=0");
        top.push_back("/v1/boards/classic-2/top?n=100");
        around.push_back("/v1/boards/classic-2/around/" + playerKey(anyone(rng)) + "?n=5");
    }
    for (auto& [name, list] :
         {std::pair{"rank", &rank}, {"top 100", &top}, {"5 around", &around}}) {
        int failures = 0;
        const Percentiles p = percentiles(timeGets(port, *list, failures));
        std::printf("%s of %ld: p50 %.3f ms, p99 %.3f ms over %ld requests (%d not 200)\n", name,
                    entries, p.p50, p.p99, requests, failures);
    }

    // The same reads straight from Redis (no HTTP, no JSON, no service threads): what is
    // left of the times above is the service's.
    {
        std::vector<double> direct[3];
        std::uniform_int_distribution<long> someone(1, std::max(1L, entries));
        for (long i = 0; i < requests; ++i) {
            const std::string who = playerKey(someone(rng));
            auto t0 = Clock::now();
            index.rankOf("classic-2", who);
            direct[0].push_back(ms(Clock::now() - t0));
            t0 = Clock::now();
            index.top("classic-2", 100);
            direct[1].push_back(ms(Clock::now() - t0));
            t0 = Clock::now();
            index.around("classic-2", who, 5);
            direct[2].push_back(ms(Clock::now() - t0));
        }
        const char* names[3] = {"rank", "top 100", "5 around"};
        for (int k = 0; k < 3; ++k) {
            const Percentiles p = percentiles(direct[k]);
            std::printf("%s straight from Redis: p50 %.3f ms, p99 %.3f ms\n", names[k], p.p50,
                        p.p99);
        }
    }

    // Rank updates, as the verifiers write them (one ZADD a round trip), from as many
    // connections as two services' verifiers and more.
    for (const int connections : {8, 32}) {
        std::atomic<long> updates{0};
        std::vector<std::thread> writers;
        const auto u0 = Clock::now();
        for (int t = 0; t < connections; ++t) {
            writers.emplace_back([&, t] {
                boards::Index mine(redisHost, redisPort);
                std::mt19937_64 r(static_cast<uint64_t>(t));
                std::uniform_int_distribution<long> who(1, std::max(1L, entries));
                while (ms(Clock::now() - u0) < updateSeconds * 1000) {
                    if (mine.setValue("classic-2", playerKey(who(r)),
                                      static_cast<int32_t>(r() % 100000)))
                        ++updates;
                }
            });
        }
        for (std::thread& w : writers) w.join();
        std::printf("rank updates: %.0f a second from %d connections\n",
                    static_cast<double>(updates) / (ms(Clock::now() - u0) / 1000), connections);
    }

    // Replays of one run.
    std::ifstream in(runFile);
    std::stringstream text;
    text << in.rdbuf();
    const boards::GameCommand cmd{game, data, "/tmp", 120};
    std::vector<double> one;
    bool allVerified = true;
    for (long i = 0; i < verifications; ++i) {
        const auto v0 = Clock::now();
        const boards::ReplayVerdict v = boards::replayRun(cmd, text.str());
        one.push_back(ms(Clock::now() - v0));
        allVerified = allVerified && v.verified;
    }
    const Percentiles vp = percentiles(one);
    std::printf("replay of the run: median %.0f ms, p99 %.0f ms over %ld (%s)\n", vp.p50, vp.p99,
                verifications, allVerified ? "all verified" : "NOT all verified");
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency() / 2);
    std::atomic<long> done{0};
    std::vector<std::thread> pool;
    const auto p0 = Clock::now();
    for (unsigned t = 0; t < cores; ++t)
        pool.emplace_back([&] {
            for (long i = 0; i < verifications / 2 + 1; ++i)
                if (boards::replayRun(cmd, text.str()).verified) ++done;
        });
    for (std::thread& t : pool) t.join();
    const double rate = static_cast<double>(done) / (ms(Clock::now() - p0) / 1000);
    std::printf("replays on %u threads: %.1f a second, %.1f a second a thread\n", cores, rate,
                rate / cores);

    // The queue at five times what the service's verifiers do: runs that need a whole replay
    // each (the run with its claimed score edited, refused at its end), sent for a few
    // seconds by the run's player, then waited for until every one is decided.
    const double serviceRate = serviceVerifiers * 1000.0 / std::max(1.0, vp.p50);
    const double offered = 5 * serviceRate;
    const long toSend = std::max(1L, static_cast<long>(offered * queueSeconds));
    nlohmann::json run = nlohmann::json::parse(text.str());
    long accepted = 0, later = 0, other = 0, firstId = -1, lastId = -1, maxPending = 0;
    auto pendingNow = [&] {
        const boards::Rows n = db.exec("SELECT count(*) FROM runs WHERE status = 'pending'");
        return n.ok ? std::stol(n.at(0, 0)) : -1;
    };
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    beast::flat_buffer buffer;
    const auto q0 = Clock::now();
    for (long i = 0; i < toSend; ++i) {
        std::this_thread::sleep_until(
            q0 + std::chrono::microseconds(static_cast<long>(i * 1e6 / offered)));
        run["score"] = 1000000 + i;
        http::request<http::string_body> req{http::verb::post, "/v1/runs", 11};
        req.set(http::field::host, "127.0.0.1");
        req.keep_alive(true);
        req.body() = player->envelope(run.dump());
        req.prepare_payload();
        http::write(socket, req);
        http::response<http::string_body> res;
        http::read(socket, buffer, res);
        if (res.result_int() == 202) {
            const long id = nlohmann::json::parse(res.body()).value("id", -1L);
            if (firstId < 0) firstId = id;
            lastId = id;
            ++accepted;
        } else if (res.result_int() == 503) {
            ++later;
        } else {
            ++other;
        }
        if (i % 10 == 0) maxPending = std::max(maxPending, pendingNow());
    }
    const double sendSeconds = ms(Clock::now() - q0) / 1000;
    // Drained within a bounded time.
    long pending = pendingNow();
    while (pending != 0 && ms(Clock::now() - q0) < 600000) {
        maxPending = std::max(maxPending, pending);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        pending = pendingNow();
    }
    const boards::Rows decided = db.exec(
        "SELECT (SELECT count(*) FROM rejections WHERE run_id BETWEEN $1 AND $2) + (SELECT "
        "count(*) FROM runs WHERE id BETWEEN $1 AND $2 AND status = 'verified')",
        {std::to_string(firstId), std::to_string(lastId)});
    std::printf(
        "queue: %ld runs offered at %.1f a second (5 x %.1f, %ld verifiers) in %.1f s: %ld "
        "acknowledged, %ld asked to come later (503), %ld other; at most %ld waiting; all "
        "decided %.1f s after the first; %s of the acknowledged decided\n",
        toSend, offered, serviceRate, serviceVerifiers, sendSeconds, accepted, later, other,
        maxPending, ms(Clock::now() - q0) / 1000, decided.ok ? decided.at(0, 0).c_str() : "?");
    return 0;
}
