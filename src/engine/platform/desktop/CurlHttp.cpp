// The libcurl HTTP back-end. One worker thread drives every transfer through a curl multi
// handle; finished transfers are posted to the main thread. Cancelling bumps a generation
// number that every posted answer checks on the main thread, so a cancelled request's
// callback never runs even when its answer was already on the way.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/core/Handles.h"
#include "engine/core/Log.h"
#include "engine/net/Http.h"
#include "engine/platform/App.h"

namespace engine {

namespace {

constexpr long CONNECT_TIMEOUT_MS = 3000;
constexpr long MAX_REDIRECTS = 5;
constexpr const char* ALLOWED_PROTOCOLS = "http,https";
constexpr int POLL_TIMEOUT_MS = 1000;  // the worker also wakes on every new request
constexpr const char* USER_AGENT = "Tessellon";

using EasyPtr = std::unique_ptr<CURL, FreeWith<curl_easy_cleanup>>;
using MultiPtr = std::unique_ptr<CURLM, FreeWith<curl_multi_cleanup>>;
using HeadersPtr = std::unique_ptr<curl_slist, FreeWith<curl_slist_free_all>>;

struct Transfer {
    std::string url;
    HttpRequest request;  // the body stays here while curl sends it
    size_t cap = HTTP_MAX_BODY_BYTES;
    HeadersPtr headers;
    HttpClient::Callback cb;
    uint64_t generation = 0;
    EasyPtr easy;  // taken off the multi handle before it goes
    std::string body;
    bool tooLarge = false;
    char error[CURL_ERROR_SIZE] = {};
};

// Keeps the first `cap` bytes of the answer; past that the transfer is cut (a write
// callback that takes less than it is given ends it).
size_t appendBody(char* data, size_t size, size_t count, void* user) {
    Transfer* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const size_t room = t->cap - std::min(t->body.size(), t->cap);
    if (n > room) {
        t->body.append(data, room);
        t->tooLarge = true;
        return room;
    }
    t->body.append(data, n);
    return n;
}

// Why a transfer failed, in words a log reader can act on.
std::string reasonOf(CURLcode result, const Transfer& t) {
    std::string why;
    switch (result) {
        case CURLE_OPERATION_TIMEDOUT:
            why = "timed out";
            break;
        case CURLE_COULDNT_CONNECT:
            why = "connection refused";
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
            why = "host not found";
            break;
        case CURLE_UNSUPPORTED_PROTOCOL:
            why = "not an http or https address";
            break;
        case CURLE_URL_MALFORMAT:
            why = "not a valid address";
            break;
        case CURLE_TOO_MANY_REDIRECTS:
            why = "too many redirects";
            break;
        default:
            break;
    }
    const std::string detail = t.error[0] ? t.error : curl_easy_strerror(result);
    return why.empty() ? detail : why + " (" + detail + ")";
}

// Only http and https addresses are asked for: no guessing of a scheme for a bare host.
bool hasWebScheme(const std::string& url) {
    auto startsWith = [&](const char* p) {
        const size_t n = std::strlen(p);
        if (url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

class CurlHttp : public HttpClient {
public:
    explicit CurlHttp(bool withWorker) : generation_(std::make_shared<std::atomic<uint64_t>>(0)) {
        if (!withWorker) {
            log("http: no thread for the network: every request fails (the game plays offline)");
            return;
        }
        multi_.reset(curl_multi_init());
        try {
            worker_ = std::thread([this] { run(); });
        } catch (const std::system_error& e) {
            log("http: no thread for the network (%s): every request fails (the game plays "
                "offline)",
                e.what());
            multi_.reset();
        }
    }

    ~CurlHttp() override {
        generation_->fetch_add(1);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wakeWorker();
        if (worker_.joinable()) worker_.join();
        multi_.reset();
    }

    void send(const HttpRequest& request, Callback cb) override {
        const std::string& url = request.url;
        try {
            auto t = std::make_unique<Transfer>();
            t->url = url;
            t->request = request;
            t->cap = answerCap(request);
            t->cb = std::move(cb);
            t->generation = generation_->load();
            if (!worker_.joinable()) {
                // No worker: the answer is a failure, on the main thread as any other.
                auto response = std::make_shared<HttpResponse>();
                response->error = "no thread for the network";
                deliver(std::move(t), std::move(response));
                return;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                incoming_.push_back(std::move(t));
            }
            wakeWorker();
        } catch (const std::bad_alloc&) {
            // The request is dropped; the game keeps what it knew (offline at start).
            log("http: no memory for a request to %s: it is not made", url.c_str());
        }
    }

    void cancelAll() override {
        generation_->fetch_add(1);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            dropActive_ = true;
            incoming_.clear();
        }
        wakeWorker();
    }

private:
    void wakeWorker() {
        if (multi_) curl_multi_wakeup(multi_.get());
        wake_.notify_one();
    }

    // -- worker thread ---------------------------------------------------------------------
    void run() {
        for (;;) {
            std::deque<std::unique_ptr<Transfer>> fresh;
            bool drop = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_) break;
                fresh.swap(incoming_);
                drop = std::exchange(dropActive_, false);
            }
            if (drop) dropAll();
            for (auto& t : fresh) start(std::move(t));

            int running = 0;
            if (multi_) curl_multi_perform(multi_.get(), &running);
            collectFinished();
            if (multi_) {
                curl_multi_poll(multi_.get(), nullptr, 0, POLL_TIMEOUT_MS, nullptr);
            } else {
                // No multi handle: every request fails at once; wait for the next one.
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !incoming_.empty(); });
            }
        }
        dropAll();
    }

    void start(std::unique_ptr<Transfer> t) {
        if (multi_) t->easy.reset(curl_easy_init());
        if (!t->easy) {
            // No response object can be made: the callback hears nullptr.
            deliver(std::move(t), nullptr);
            return;
        }
        if (!hasWebScheme(t->url)) {
            auto response = std::make_shared<HttpResponse>();
            response->error = "not an http or https address";
            t->easy.reset();
            deliver(std::move(t), std::move(response));
            return;
        }
        CURL* easy = t->easy.get();
        curl_easy_setopt(easy, CURLOPT_URL, t->url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, CONNECT_TIMEOUT_MS);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, t->request.timeoutMs);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, ALLOWED_PROTOCOLS);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, ALLOWED_PROTOCOLS);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, USER_AGENT);
        if (t->request.method == HttpRequest::Method::Post) {
            // Sent once, to this address only: a redirect is the answer, not followed.
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->request.body.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(t->request.body.size()));
            curl_slist* list = nullptr;
            const std::string type =
                "Content-Type: " + (t->request.contentType.empty()
                                        ? std::string("application/octet-stream")
                                        : t->request.contentType);
            list = curl_slist_append(list, type.c_str());
            if (list) {
                // No waiting for "100 Continue" before a large body.
                if (curl_slist* more = curl_slist_append(list, "Expect:")) list = more;
            }
            t->headers.reset(list);
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
        } else {
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
        }
        // An answer that says at the start it is too large is not read at all.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->cap));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->error);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
        curl_multi_add_handle(multi_.get(), easy);
        active_[easy] = std::move(t);
    }

    void collectFinished() {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_.get(), &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* easy = msg->easy_handle;
            const CURLcode result = msg->data.result;
            auto it = active_.find(easy);
            if (it == active_.end()) continue;
            std::unique_ptr<Transfer> t = std::move(it->second);
            active_.erase(it);

            HttpResponse response;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
            response.succeeded =
                result == CURLE_OK && response.status >= 200 && response.status < 300;
            if (t->tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
                response.succeeded = false;
                response.error = answerTooLarge(t->cap);
            } else if (result != CURLE_OK) {
                response.error = reasonOf(result, *t);
            } else if (!response.succeeded) {
                response.error = "HTTP status " + std::to_string(response.status);
            }
            response.body = std::move(t->body);
            curl_multi_remove_handle(multi_.get(), easy);
            t->easy.reset();
            deliver(std::move(t), std::make_shared<HttpResponse>(std::move(response)));
        }
    }

    void dropAll() {
        for (auto& [easy, t] : active_) curl_multi_remove_handle(multi_.get(), easy);
        active_.clear();  // with their easy handles
    }

    // Hands the answer to the main thread; it runs only if nothing was cancelled since.
    void deliver(std::unique_ptr<Transfer> t, std::shared_ptr<HttpResponse> response) {
        auto generation = generation_;
        if (generation->load() != t->generation) return;
        App::instance().postToMainThread([generation, wanted = t->generation, cb = std::move(t->cb),
                                          response = std::move(response)] {
            if (generation->load() == wanted && cb) cb(response.get());
        });
    }

    MultiPtr multi_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::unique_ptr<Transfer>> incoming_;     // guarded by mutex_
    bool stop_ = false;                                  // guarded by mutex_
    bool dropActive_ = false;                            // guarded by mutex_
    std::map<CURL*, std::unique_ptr<Transfer>> active_;  // worker thread only
    std::shared_ptr<std::atomic<uint64_t>> generation_;
};

}  // namespace

std::unique_ptr<HttpClient> createCurlHttp(bool withWorker) {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (!ready) log("http: libcurl could not be initialised: every request will fail");
    });
    try {
        return std::make_unique<CurlHttp>(withWorker);
    } catch (const std::bad_alloc&) {
        log("http: no memory for the network client: the game plays offline");
        return std::make_unique<ScriptedHttp>();
    }
}

}  // namespace engine
