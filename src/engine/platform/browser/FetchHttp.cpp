// The browser's HTTP back-end: every request goes through the page's own fetch machinery
// (Emscripten's fetch API), asynchronously on the main thread, so nothing waits and no
// worker thread is needed. Timeout 5 s in total (or the request's own). Answers are kept to
// the request's cap as on the desktop: an answer that says it is longer, or grows past that,
// is stopped there and fails with "answer too large". A POST sends its body with its
// content type. Cancelling bumps a generation number that each finished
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

class FetchHttp;

struct Transfer {
    FetchHttp* client = nullptr;
    HttpClient::Callback cb;
    uint64_t generation = 0;
    size_t cap = HTTP_MAX_BODY_BYTES;
    std::string body;         // kept until the fetch is done with it
    std::string contentType;  // the header list points into these
    const char* headers[3] = {nullptr, nullptr, nullptr};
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

class FetchHttp : public HttpClient {
public:
    ~FetchHttp() override { cancelAll(); }

    void send(const HttpRequest& request, Callback cb) override {
        const std::string& url = request.url;
        if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0 &&
            url.find("://") != std::string::npos) {
            HttpResponse r;
            r.error = "only http and https are fetched";
            if (cb) cb(&r);
            return;
        }
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        auto* t = new Transfer;
        t->client = this;
        t->cb = std::move(cb);
        t->generation = generation_;
        t->cap = answerCap(request);
        const bool post = request.method == HttpRequest::Method::Post;
        std::strcpy(attr.requestMethod, post ? "POST" : "GET");
        if (post) {
            t->body = request.body;
            t->contentType =
                request.contentType.empty() ? "application/octet-stream" : request.contentType;
            t->headers[0] = "Content-Type";
            t->headers[1] = t->contentType.c_str();
            attr.requestHeaders = t->headers;
            attr.requestData = t->body.data();
            attr.requestDataSize = t->body.size();
        }
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.timeoutMSecs = static_cast<unsigned long>(request.timeoutMs);
        attr.onsuccess = &FetchHttp::finished;
        attr.onerror = &FetchHttp::finished;
        attr.onprogress = &FetchHttp::progressed;
        attr.userData = t;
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
        const size_t cap = static_cast<Transfer*>(f->userData)->cap;
        if (f->totalBytes <= cap && f->dataOffset <= cap) return;
        HttpResponse response;
        response.status = f->status;
        response.error = answerTooLarge(cap);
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
        if (ok && f->numBytes > t->cap) {
            response.body.assign(f->data, t->cap);
            response.error = answerTooLarge(t->cap);
        } else if (ok) {
            response.succeeded = true;
            response.body.assign(f->data, static_cast<size_t>(f->numBytes));
        } else if (f->status == 0) {
            response.error = "no answer (offline, blocked or timed out)";
        } else {
            // A refusal's words (a JSON error) are kept when they fit.
            if (f->numBytes <= t->cap)
                response.body.assign(f->data, static_cast<size_t>(f->numBytes));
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
