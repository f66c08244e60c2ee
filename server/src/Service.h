// Service: the boards' HTTP API as plain functions of a request (docs/boards.md):
//
//   GET  /v1/health
//   POST /v1/runs                          a signed run; 202 pending, ?wait=S waits for the verdict
//   GET  /v1/runs/{id}[?wait=S]            the run's state
//   GET  /v1/players/{player}              the player's eight values, ranks and runs waiting
//   GET  /v1/boards/{board}/top?n=N
//   GET  /v1/boards/{board}/around/{player}?n=N
//
// Every answer is JSON; every refusal is a 4xx with {"error": reason} and changes nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Index.h"

namespace boards {

class Db;
class Verifier;

struct Request {
    std::string method;
    std::string target;  // path and query
    std::string body;
    std::string address;  // the peer's address
    std::string contentEncoding;
};

struct Response {
    int status = 200;
    std::string body;  // JSON
};

struct Limits {
    size_t maxBodyBytes = 9u << 20;  // a run's largest file and its envelope
    double runsPerMinutePerKey = 60;
    double requestsPerSecondPerAddress = 200;
    int64_t maxPending = 10000;  // past it, new runs are asked to come back later (503)
    int maxWaitSeconds = 60;
};

// Token buckets by name: `rate` a second, up to `burst` at once.
class RateLimiter {
public:
    RateLimiter(double rate, double burst) : rate_(rate), burst_(burst) {}
    bool allow(const std::string& who);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point at;
    };
    double rate_, burst_;
    std::mutex mutex_;
    std::map<std::string, Bucket> buckets_;
};

class Service {
public:
    Service(std::string conninfo, RedisPlace redis, Verifier* verifier, Limits limits);
    ~Service();
    Response handle(const Request& request);
    const Limits& limits() const { return limits_; }

private:
    Response health(Db& db, Index& index);
    Response postRun(Db& db, const Request& request, int waitSeconds);
    Response getRun(Db& db, const std::string& id, int waitSeconds);
    Response player(Db& db, Index& index, const std::string& player);
    Response top(Index& index, const std::string& board, int n);
    Response around(Index& index, const std::string& board, const std::string& player, int n);
    // A connection of each kind for the calling thread.
    Db& db();
    Index& index();

    std::string conninfo_;
    RedisPlace redis_;
    Verifier* verifier_;
    Limits limits_;
    RateLimiter perKey_;
    RateLimiter perAddress_;
};

}  // namespace boards
