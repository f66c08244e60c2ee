// The scripted HTTP back-end (tests): answers from a table on the next frame.
#include "engine/Http.h"

#include "engine/App.h"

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

}  // namespace engine
