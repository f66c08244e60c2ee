// tessellon-boards: the leaderboard service (docs/boards.md).
//
//   tessellon-boards --pg CONNINFO --redis HOST:PORT --game PROGRAM [--data DIR]
//                    [--port N] [--verifiers N] [--work DIR] [--rebuild]
//   tessellon-boards --pg CONNINFO --sentinels HOST:PORT,... --redis-primary NAME ...
//
// CONNINFO may name several PostgreSQL servers with target_session_attrs=read-write: the
// connection goes to whichever is the primary now (and again after it changes).
// Listens on 127.0.0.1 only; prints "listening on http://127.0.0.1:PORT" once ready, and
// stops cleanly on SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "Db.h"
#include "Http.h"
#include "Index.h"
#include "Service.h"
#include "Verifier.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

int usage(const char* why) {
    std::fprintf(stderr,
                 "tessellon-boards: %s\nusage: tessellon-boards --pg CONNINFO (--redis HOST:PORT | "
                 "--sentinels HOST:PORT,... --redis-primary NAME) --game PROGRAM [--data DIR] "
                 "[--port N] [--verifiers N] [--work DIR] "
                 "[--runs-per-minute N] [--requests-per-second N] [--max-pending N] [--rebuild]\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // A peer that went away is an error on that connection, not the end of the service.
    std::signal(SIGPIPE, SIG_IGN);
    std::string pg, redis, sentinels, primary, program, data, work;
    long port = 8080, verifiers = 2;
    bool rebuild = false;
    boards::Limits limits;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--rebuild") {
            rebuild = true;
            continue;
        }
        if (!(v = value())) return usage(("a value is missing after " + a).c_str());
        if (a == "--pg")
            pg = v;
        else if (a == "--redis")
            redis = v;
        else if (a == "--sentinels")
            sentinels = v;
        else if (a == "--redis-primary")
            primary = v;
        else if (a == "--game")
            program = v;
        else if (a == "--data")
            data = v;
        else if (a == "--work")
            work = v;
        else if (a == "--port")
            port = std::strtol(v, nullptr, 10);
        else if (a == "--verifiers")
            verifiers = std::strtol(v, nullptr, 10);
        else if (a == "--runs-per-minute")
            limits.runsPerMinutePerKey = std::strtod(v, nullptr);
        else if (a == "--requests-per-second")
            limits.requestsPerSecondPerAddress = std::strtod(v, nullptr);
        else if (a == "--max-pending")
            limits.maxPending = std::strtol(v, nullptr, 10);
        else
            return usage(("unknown option " + a).c_str());
    }
    const std::optional<boards::RedisPlace> place =
        sentinels.empty() ? boards::RedisPlace::direct(redis)
                          : boards::RedisPlace::watched(sentinels, primary);
    if (pg.empty() || program.empty() || !place)
        return usage(
            "--pg, --game and either --redis HOST:PORT or --sentinels HOST:PORT,... with "
            "--redis-primary NAME are needed");
    if (port < 0 || port > 65535 || verifiers < 0 || verifiers > 64)
        return usage("--port or --verifiers out of range");
    if (work.empty()) work = (std::filesystem::temp_directory_path() / "tessellon-boards").string();
    std::filesystem::create_directories(work);

    boards::Db db(pg);
    std::string why;
    if (!db.migrate(why)) {
        std::fprintf(stderr, "tessellon-boards: PostgreSQL: %s\n", why.c_str());
        return 1;
    }
    boards::Verifier verifier(pg, *place, {program, data, work, 120});
    if (rebuild) {
        boards::Index index(*place);
        const int64_t n = index.rebuild(db);
        if (n < 0) {
            // Redis away or still loading: the index keeper does it once Redis answers.
            std::fprintf(stderr, "tessellon-boards: rank index not rebuilt yet\n");
            verifier.wantRebuild();
        } else {
            std::fprintf(stderr, "tessellon-boards: rank index rebuilt: %lld entries\n",
                         static_cast<long long>(n));
        }
    }
    verifier.start(static_cast<int>(verifiers));
    boards::Service service(pg, *place, &verifier, limits);
    boards::HttpServer server(service, static_cast<uint16_t>(port));
    if (!server.start()) {
        std::fprintf(stderr, "tessellon-boards: cannot listen on 127.0.0.1:%ld\n", port);
        return 1;
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::printf("listening on http://127.0.0.1:%u\n", server.port());
    std::fflush(stdout);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
    verifier.stop();
    return 0;
}
