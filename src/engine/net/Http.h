// HTTP GET with the answer delivered on the main thread.
//
// The libcurl back-end runs transfers on a worker thread: connect timeout 3 s, total 5 s,
// only http and https (redirects too, at most 5; an address without one of them is refused,
// not guessed), answers cut at HTTP_MAX_BODY_BYTES (a failure: "answer too large").
// Requests still running when the client is destroyed are cancelled; their callbacks never
// run. Without a thread every request fails, answered on the main thread as usual. A
// scripted back-end answers from a table (tests).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct HttpResponse {
    bool succeeded = false;  // the transfer completed with a 2xx status
    long status = 0;         // 0 when no answer came
    std::string body;
    std::string error;  // what went wrong, for log lines
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // The callback gets nullptr when no response object could be made at all.
    using Callback = std::function<void(const HttpResponse* response)>;
    virtual void get(const std::string& url, Callback cb) = 0;
    // Cancels running requests (their callbacks never run).
    virtual void cancelAll() = 0;
};

// The most of an answer's body that is read; the game's probe needs only its status.
constexpr size_t HTTP_MAX_BODY_BYTES = 4096;

// `withWorker` false: the client as it is when no thread could be started (tests).
std::unique_ptr<HttpClient> createCurlHttp(bool withWorker = true);
// Fails every request at once ("built without an HTTP client"): builds without libcurl.
std::unique_ptr<HttpClient> createOfflineHttp();
// The browser's fetch (the browser build only).
std::unique_ptr<HttpClient> createFetchHttp();

// Answers every GET from a table, on the next frame; unknown URLs fail with status 0.
class ScriptedHttp : public HttpClient {
public:
    void setAnswer(const std::string& url, HttpResponse r) { answers_[url] = std::move(r); }
    void get(const std::string& url, Callback cb) override;
    void cancelAll() override {}
    const std::vector<std::string>& requested() const { return requested_; }

private:
    std::map<std::string, HttpResponse> answers_;
    std::vector<std::string> requested_;
};

}  // namespace engine
