// The browser's HTTP back-end: every GET goes through the page's own fetch machinery
// (Emscripten's fetch API), asynchronously on the main thread, so nothing waits and no
// worker thread is needed. Timeout 5 s in total. Answers are kept to HTTP_MAX_BODY_BYTES as
// on the desktop: an answer that says it is longer, or grows past that, is stopped there and
// fails with "answer too large". Cancelling bumps a generation number that each finished
// transfer checks before it calls back; transfers still running are stopped and closed.
#ifdef __EMSCRIPTEN__

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>
#include <memory>
#include <set>

#include "engine/core/Log.h"
#include "engine/net/Http.h"

namespace engine {

namespace {

constexpr unsigned long TOTAL_TIMEOUT_MS = 5000;

class FetchHttp;

struct Transfer {
    FetchHttp* client = nullptr;
    HttpClient::Callback cb;
    uint64_t generation = 0;
};

// Closing a fetch frees it but leaves the browser's request running, which would later
// write into the freed record: the request is stopped first.
void stopAndClose(emscripten_fetch_t* f) {
    f->userData = nullptr;
    EM_ASM(
        {
            var xhr = Fetch.xhrs[$0 - 1];
            if (xhr) xhr.abort();
        },
        f->id);
    emscripten_fetch_close(f);
}

std::string tooLarge() {
    return "answer too large (more than " + std::to_string(HTTP_MAX_BODY_BYTES) +
           " bytes): cut there";
}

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
        attr.onprogress = &FetchHttp::progressed;
        attr.userData = new Transfer{this, std::move(cb), generation_};
        if (emscripten_fetch_t* f = emscripten_fetch(&attr, url.c_str())) running_.insert(f);
    }

    void cancelAll() override {
        ++generation_;
        std::set<emscripten_fetch_t*> running;
        running.swap(running_);
        for (emscripten_fetch_t* f : running) {
            delete static_cast<Transfer*>(f->userData);
            stopAndClose(f);
        }
    }

private:
    // The length the answer announces, or what has come so far, past the bound: stopped.
    static void progressed(emscripten_fetch_t* f) {
        if (!f->userData) return;
        if (f->totalBytes <= HTTP_MAX_BODY_BYTES && f->dataOffset <= HTTP_MAX_BODY_BYTES) return;
        HttpResponse response;
        response.status = f->status;
        response.error = tooLarge();
        std::unique_ptr<Transfer> t(static_cast<Transfer*>(f->userData));
        FetchHttp* self = t->client;
        self->running_.erase(f);
        stopAndClose(f);
        self->report(*t, response);
    }

    static void finished(emscripten_fetch_t* f) {
        // Stopped by us: the transfer has been answered or cancelled already.
        if (!f->userData) return;
        std::unique_ptr<Transfer> t(static_cast<Transfer*>(f->userData));
        f->userData = nullptr;
        FetchHttp* self = t->client;
        self->running_.erase(f);
        HttpResponse response;
        response.status = f->status;
        const bool ok = f->status >= 200 && f->status < 300;
        if (ok && f->numBytes > HTTP_MAX_BODY_BYTES) {
            response.body.assign(f->data, HTTP_MAX_BODY_BYTES);
            response.error = tooLarge();
        } else if (ok) {
            response.succeeded = true;
            response.body.assign(f->data, static_cast<size_t>(f->numBytes));
        } else if (f->status == 0) {
            response.error = "no answer (offline, blocked or timed out)";
        } else {
            response.error = "HTTP status " + std::to_string(f->status);
        }
        emscripten_fetch_close(f);
        self->report(*t, response);
    }

    void report(const Transfer& t, const HttpResponse& response) const {
        if (t.generation != generation_ || !t.cb) return;
        t.cb(&response);
    }

    uint64_t generation_ = 0;
    std::set<emscripten_fetch_t*> running_;
};

}  // namespace

std::unique_ptr<HttpClient> createFetchHttp() { return std::make_unique<FetchHttp>(); }

}  // namespace engine

#endif  // __EMSCRIPTEN__
