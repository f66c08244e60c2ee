// The HTTP back-ends that answer without a network, on the next frame: the scripted one
// (tests) and the offline one.
#include "engine/net/Http.h"
#include "engine/platform/App.h"

namespace engine {

// The result is never above HTTP_LARGEST_CAP: 0 stands for "no cap of its own" and a larger wish
// is lowered to it, so callers can compare sizes against it directly.
size_t answerCap(const HttpRequest& request) {
    if (request.maxAnswerBytes == 0 || request.maxAnswerBytes > HTTP_LARGEST_CAP)
        return HTTP_LARGEST_CAP;
    return request.maxAnswerBytes;
}

std::string answerTooLarge(size_t cap) {
    return "answer too large (more than " + std::to_string(cap) + " bytes): cut there";
}

// A POST is looked up under "POST " plus the URL, so the same URL can have one answer for GET and
// another for POST. An unknown key leaves a failed response with an error naming it.
void ScriptedHttp::send(const HttpRequest& request, Callback cb) {
    const bool post = request.method == HttpRequest::Method::Post;
    const std::string key = post ? "POST " + request.url : request.url;
    requested_.push_back(key);
    if (post) posted_.push_back(request.body);
    HttpResponse response;
    if (auto it = answers_.find(key); it != answers_.end()) {
        response = it->second;
        const size_t cap = answerCap(request);
        // A body of exactly the cap passes. With a cap of 10, a body of 12 bytes is cut to 10 and
        // the request fails, though the status from the script is kept.
        if (response.body.size() > cap) {
            response.body.resize(cap);
            response.succeeded = false;
            response.error = answerTooLarge(cap);
        }
    } else {
        response.error = "no scripted answer for " + key;
    }
    // The response is moved into the task because the local one is gone once send returns.
    App::instance().postToMainThread([response = std::move(response), cb = std::move(cb)] {
        if (cb) cb(&response);
    });
}

namespace {

class OfflineHttp : public HttpClient {
public:
    void send(const HttpRequest&, Callback cb) override {
        App::instance().postToMainThread([cb = std::move(cb)] {
            HttpResponse response;
            response.error = "built without an HTTP client";
            if (cb) cb(&response);
        });
    }
    void cancelAll() override {}
};

}  // namespace

std::unique_ptr<HttpClient> createOfflineHttp() { return std::make_unique<OfflineHttp>(); }

}  // namespace engine
