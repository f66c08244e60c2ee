// The HTTP back-ends that answer without a network, on the next frame: the scripted one
// (tests) and the offline one.
#include "engine/net/Http.h"
#include "engine/platform/App.h"

namespace engine {

void ScriptedHttp::get(const std::string& url, Callback cb) {
    requested_.push_back(url);
    HttpResponse response;
    if (auto it = answers_.find(url); it != answers_.end()) {
        response = it->second;
    } else {
        response.error = "no scripted answer for " + url;
    }
    App::instance().postToMainThread([response = std::move(response), cb = std::move(cb)] {
        if (cb) cb(&response);
    });
}

namespace {

class OfflineHttp : public HttpClient {
public:
    void get(const std::string&, Callback cb) override {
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
