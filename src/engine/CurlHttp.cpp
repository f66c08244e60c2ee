// The libcurl HTTP back-end. One worker thread drives every transfer through a curl multi
// handle; finished transfers are posted to the main thread. Cancelling bumps a generation
// number that every posted answer checks on the main thread, so a cancelled request's
// callback never runs even when its answer was already on the way.
#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "engine/App.h"
#include "engine/Http.h"
#include "engine/Log.h"
#include "engine/Handles.h"

namespace engine {

namespace {

// Part of the total below, not added to it: a connection that takes the full 3000 ms leaves 2000
// ms for the rest of the transfer.
constexpr long CONNECT_TIMEOUT_MS = 3000;
constexpr long TOTAL_TIMEOUT_MS = 5000;
constexpr long MAX_REDIRECTS = 5;
constexpr const char* ALLOWED_PROTOCOLS = "http,https";
constexpr int POLL_TIMEOUT_MS = 1000;  // the worker also wakes on every new request
constexpr const char* USER_AGENT = "Tessellon";

using EasyPtr = std::unique_ptr<CURL, FreeWith<curl_easy_cleanup>>;
using MultiPtr = std::unique_ptr<CURLM, FreeWith<curl_multi_cleanup>>;

// One request, owned by one place at a time: incoming_, then active_ while libcurl works on it,
// then deliver(). libcurl keeps raw pointers into it, so it stays on the heap, where moving the
// unique_ptr leaves its address unchanged.
struct Transfer {
    std::string url;
    HttpClient::Callback cb;
    uint64_t generation = 0;
    EasyPtr easy;  // taken off the multi handle before it goes
    std::string body;
    char error[CURL_ERROR_SIZE] = {};
};

// libcurl hands over the body in pieces without a terminating zero, so the length is passed on.
// Returning any other count than the one received would make libcurl fail the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* user) {
    static_cast<Transfer*>(user)->body.append(data, size * count);
    return size * count;
}

// Callers touch only the queue, the flags and the generation number; the worker alone runs
// transfers and owns active_. The one libcurl call made from other threads is curl_multi_wakeup,
// which libcurl allows.
class CurlHttp : public HttpClient {
public:
    CurlHttp() : generation_(std::make_shared<std::atomic<uint64_t>>(0)) {
        multi_.reset(curl_multi_init());
        // Started in the body, not in the initialiser list, because run() uses members declared
        // after worker_.
        worker_ = std::thread([this] { run(); });
    }

    ~CurlHttp() override {
        // Answers already posted may run after this object is gone; the new number makes them do
        // nothing.
        generation_->fetch_add(1);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wakeWorker();
        // The worker uses multi_ until run() returns, so the join must come before the reset.
        worker_.join();
        multi_.reset();
    }

    void get(const std::string& url, Callback cb) override {
        auto t = std::make_unique<Transfer>();
        t->url = url;
        t->cb = std::move(cb);
        // Taken when the request is made, not when it starts, so a cancel while it still waits in
        // the queue counts too.
        t->generation = generation_->load();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            incoming_.push_back(std::move(t));
        }
        wakeWorker();
    }

    void cancelAll() override {
        generation_->fetch_add(1);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The worker owns the running transfers, so they are only flagged here; it drops them
            // on its next round.
            dropActive_ = true;
            incoming_.clear();
        }
        wakeWorker();
    }

private:
    void wakeWorker() {
        // A wakeup sent while the worker is not polling makes its next poll return at once, so a
        // request queued just before the poll does not wait out the timeout.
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
                // Taken under the same lock as the queue: a request queued after a cancel is in
                // fresh, not in active_, and so survives the drop below.
                drop = std::exchange(dropActive_, false);
            }
            // Must come before the new transfers start, or they would be dropped with the old
            // ones.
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
                // The condition is tested under the mutex before sleeping, so a stop or a request
                // that came earlier is not missed.
                wake_.wait(lock, [this] { return stop_ || !incoming_.empty(); });
            }
        }
        dropAll();
    }

    void start(std::unique_ptr<Transfer> t) {
        // Without a multi handle easy stays empty, so this case ends in the same branch as a
        // failed init.
        if (multi_) t->easy.reset(curl_easy_init());
        if (!t->easy) {
            // No response object can be made: the callback hears nullptr.
            deliver(std::move(t), nullptr);
            return;
        }
        CURL* easy = t->easy.get();
        curl_easy_setopt(easy, CURLOPT_URL, t->url.c_str());
        // Keeps libcurl from using signals for its timeouts, which does not suit a program with
        // several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, CONNECT_TIMEOUT_MS);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, TOTAL_TIMEOUT_MS);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, ALLOWED_PROTOCOLS);
        // Redirects have their own protocol list; this holds them to the same two as the first
        // URL.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, ALLOWED_PROTOCOLS);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, USER_AGENT);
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
            // Copied now, because the message does not outlive the removal of its handle below.
            const CURLcode result = msg->data.result;
            auto it = active_.find(easy);
            if (it == active_.end()) continue;
            std::unique_ptr<Transfer> t = std::move(it->second);
            active_.erase(it);

            HttpResponse response;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
            // CURLE_OK only says that the exchange completed: a 404 arrives with it, fails the
            // range test and gets the error "HTTP status 404". Its body is still passed on.
            response.succeeded = result == CURLE_OK && response.status >= 200 && response.status < 300;
            if (result != CURLE_OK) {
                // libcurl may leave the buffer empty, and then its general text for the code is
                // used.
                response.error = t->error[0] ? t->error : curl_easy_strerror(result);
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
        // Each handle leaves the multi handle before clear() frees it. Without a multi handle
        // active_ is empty, since start() adds nothing.
        for (auto& [easy, t] : active_) curl_multi_remove_handle(multi_.get(), easy);
        active_.clear();  // with their easy handles
    }

    // Hands the answer to the main thread; it runs only if nothing was cancelled since.
    void deliver(std::unique_ptr<Transfer> t, std::shared_ptr<HttpResponse> response) {
        // The posted function holds its own share of the counter, so it can check it even after
        // the client is destroyed.
        auto generation = generation_;
        // A request made at generation 0 is dropped here once cancelAll() has raised the number to
        // 1.
        if (generation->load() != t->generation) return;
        App::instance().postToMainThread(
            [generation, wanted = t->generation, cb = std::move(t->cb), response = std::move(response)] {
                // Checked again, since a cancel may come between the posting and this call.
                if (generation->load() == wanted && cb) cb(response.get());
            });
    }

    MultiPtr multi_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::unique_ptr<Transfer>> incoming_;  // guarded by mutex_
    bool stop_ = false;                               // guarded by mutex_
    bool dropActive_ = false;                         // guarded by mutex_
    std::map<CURL*, std::unique_ptr<Transfer>> active_;  // worker thread only
    std::shared_ptr<std::atomic<uint64_t>> generation_;
};

}  // namespace

std::unique_ptr<HttpClient> createCurlHttp() {
    static std::once_flag once;
    static bool ready = false;
    // The global set-up runs once, before the first client starts its worker thread, however many
    // clients are made.
    std::call_once(once, [] {
        ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (!ready) log("http: libcurl could not be initialised: every request will fail");
    });
    return std::make_unique<CurlHttp>();
}

}  // namespace engine
