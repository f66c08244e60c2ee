// The browser's HTTP back-end: every GET goes through the page's own fetch machinery
// (Emscripten's fetch API), asynchronously on the main thread, so nothing waits and no
// worker thread is needed. Timeout 5 s in total. Cancelling bumps a generation number that
// each finished transfer checks before it calls back; transfers still running are closed
// (which aborts them).
#ifdef __EMSCRIPTEN__

#include <emscripten/fetch.h>

#include <cstring>
#include <memory>
#include <set>

#include "engine/Http.h"
#include "engine/Log.h"

namespace engine {

namespace {

constexpr unsigned long TOTAL_TIMEOUT_MS = 5000;

class FetchHttp;

struct Transfer {
    FetchHttp* client = nullptr;
    HttpClient::Callback cb;
    uint64_t generation = 0;
};

class FetchHttp : public HttpClient {
public:
    ~FetchHttp() override { cancelAll(); }

    void get(const std::string& url, Callback cb) override {
        if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0 &&
            url.find("://") != std::string::npos) {
            HttpResponse r;
            r.error = "only http and https are fetched";
            if (cb) cb(&r);
            return;
        }
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, "GET");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.timeoutMSecs = TOTAL_TIMEOUT_MS;
        attr.onsuccess = &FetchHttp::finished;
        attr.onerror = &FetchHttp::finished;
        attr.userData = new Transfer{this, std::move(cb), generation_};
        if (emscripten_fetch_t* f = emscripten_fetch(&attr, url.c_str())) running_.insert(f);
    }

    void cancelAll() override {
        ++generation_;
        // Closing a running fetch aborts it; its callbacks no longer come.
        std::set<emscripten_fetch_t*> running;
        running.swap(running_);
        for (emscripten_fetch_t* f : running) {
            delete static_cast<Transfer*>(f->userData);
            emscripten_fetch_close(f);
        }
    }

private:
    static void finished(emscripten_fetch_t* f) {
        std::unique_ptr<Transfer> t(static_cast<Transfer*>(f->userData));
        FetchHttp* self = t->client;
        self->running_.erase(f);
        HttpResponse response;
        response.status = f->status;
        response.succeeded = f->status >= 200 && f->status < 300;
        if (response.succeeded)
            response.body.assign(f->data, static_cast<size_t>(f->numBytes));
        else if (f->status == 0)
            response.error = "no answer (offline, blocked or timed out)";
        else
            response.error = "HTTP status " + std::to_string(f->status);
        emscripten_fetch_close(f);
        if (t->generation != self->generation_ || !t->cb) return;
        t->cb(&response);
    }

    uint64_t generation_ = 0;
    std::set<emscripten_fetch_t*> running_;
};

}  // namespace

std::unique_ptr<HttpClient> createFetchHttp() { return std::make_unique<FetchHttp>(); }

}  // namespace engine

#endif  // __EMSCRIPTEN__
