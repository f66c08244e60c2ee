// HTTP GET and POST with the answer delivered on the main thread.
//
// The libcurl back-end runs transfers on a worker thread: connect timeout 3 s, total 5 s
// (or the request's own),
// only http and https (redirects too, at most 5; an address without one of them is refused,
// not guessed), answers cut at the request's cap (HTTP_MAX_BODY_BYTES for a plain get; a
// failure: "answer too large"). A POST sends its body with its content type; a redirect
// answering a POST is not followed (the body would be sent again elsewhere).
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

// The most of an answer's body that is read; the game's probe needs only its status.
constexpr size_t HTTP_MAX_BODY_BYTES = 4096;
// No request may ask to read more than this, whatever its cap says.
constexpr size_t HTTP_LARGEST_CAP = 16u << 20;

struct HttpRequest {
    enum class Method { Get, Post };
    Method method = Method::Get;
    std::string url;
    std::string body;                             // POST only
    std::string contentType;                      // POST only ("application/json")
    size_t maxAnswerBytes = HTTP_MAX_BODY_BYTES;  // kept within HTTP_LARGEST_CAP
    long timeoutMs = 5000;                        // the whole transfer
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // The callback gets nullptr when no response object could be made at all.
    using Callback = std::function<void(const HttpResponse* response)>;
    virtual void send(const HttpRequest& request, Callback cb) = 0;
    // A GET with the small cap (the probe).
    void get(const std::string& url, Callback cb) {
        HttpRequest r;
        r.url = url;
        send(r, std::move(cb));
    }
    // Cancels running requests (their callbacks never run).
    virtual void cancelAll() = 0;
};

// `withWorker` false: the client as it is when no thread could be started (tests).
std::unique_ptr<HttpClient> createCurlHttp(bool withWorker = true);
// Fails every request at once ("built without an HTTP client"): builds without libcurl.
std::unique_ptr<HttpClient> createOfflineHttp();
// The browser's fetch (the browser build only).
std::unique_ptr<HttpClient> createFetchHttp();

// Answers every request from a table by its URL (and method: "POST " + URL for a POST),
// on the next frame; unknown ones fail with status 0. A scripted body longer than the
// request's cap fails as "answer too large", as the real clients do.
class ScriptedHttp : public HttpClient {
public:
    void setAnswer(const std::string& url, HttpResponse r) { answers_[url] = std::move(r); }
    void setPostAnswer(const std::string& url, HttpResponse r) {
        answers_["POST " + url] = std::move(r);
    }
    void send(const HttpRequest& request, Callback cb) override;
    void cancelAll() override {}
    // "URL" for each GET, "POST URL" for each POST, in order.
    const std::vector<std::string>& requested() const { return requested_; }
    // The bodies of the POSTs, in order.
    const std::vector<std::string>& posted() const { return posted_; }

private:
    std::map<std::string, HttpResponse> answers_;
    std::vector<std::string> requested_;
    std::vector<std::string> posted_;
};

// The cap a request really gets (0 or past HTTP_LARGEST_CAP: HTTP_LARGEST_CAP).
size_t answerCap(const HttpRequest& request);
// The failure text of an answer past its cap.
std::string answerTooLarge(size_t cap);

}  // namespace engine
