/*
 * Serves HTTP/1.1 with blocking Beast calls. One accept thread hands each new socket to a detached
 * thread, which loops over requests: read the header, check the body's size and encoding, read the
 * body, pass a Request to the Service and write its Response. The accept thread and the connection
 * threads share the Impl, where a count enforces the connection limit and a set of open sockets
 * lets stop() reach them. Stopping runs in a fixed order: end accepting, shut the open sockets
 * down, then wait for the count to reach zero.
 */
#include "Http.h"

#include <sys/socket.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <mutex>
#include <set>

#include "Service.h"

namespace boards {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct HttpServer::Impl {
    asio::io_context io;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::thread acceptThread;
    std::atomic<bool> running{false};
    // Raised only by the accept thread and lowered by connection threads, so the check against the
    // limit cannot be overtaken by another increment.
    std::atomic<int> connections{0};
    std::mutex mutex;
    // Sockets owned by their connection threads; guarded by `mutex`, and a pointer leaves the set
    // before its socket is closed.
    std::set<tcp::socket*> open;
    std::condition_variable closed;
};

HttpServer::HttpServer(Service& service, uint16_t port, int maxConnections)
    : impl_(std::make_unique<Impl>()),
      service_(service),
      port_(port),
      maxConnections_(maxConnections) {}

HttpServer::~HttpServer() { stop(); }

namespace {

// A read that hears nothing for this long ends the connection.
void receiveTimeout(tcp::socket& socket, int seconds) {
    const timeval tv{seconds, 0};
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

void reply(tcp::socket& socket, unsigned version, bool keepAlive, const Response& r) {
    http::response<http::string_body> res{static_cast<http::status>(r.status), version};
    res.set(http::field::content_type, "application/json");
    res.set(http::field::cache_control, "no-store");
    res.keep_alive(keepAlive);
    res.body() = r.body;
    // Derives Content-Length from the body, so it has to follow the body's assignment.
    res.prepare_payload();
    beast::error_code ec;
    // A failed write is not reported; in serve() the connection's next read then ends the loop.
    http::write(socket, res, ec);
}

// Answers a request refused before its body was read, then lets the peer see the answer:
// the sending side is closed and a little of what the peer still sends is read and dropped
// (closing with unread data would reset the connection and lose the answer).
void refuseEarly(tcp::socket& socket, unsigned version, const Response& r) {
    reply(socket, version, false, r);
    beast::error_code ec;
    socket.shutdown(tcp::socket::shutdown_send, ec);
    receiveTimeout(socket, 2);
    char sink[16384];
    size_t drained = 0;
    // Stops after 1 MiB, which is 64 full reads of the 16,384-byte sink, so a peer that keeps
    // sending cannot hold the thread here for good.
    while (drained < (1u << 20)) {
        const size_t n = socket.read_some(asio::buffer(sink), ec);
        if (ec) break;
        drained += n;
    }
}

void serve(tcp::socket& socket, Service& service) {
    beast::error_code ec;
    const std::string address = socket.remote_endpoint(ec).address().to_string();
    // Lives across requests because a read may take in bytes of the next one; a buffer per request
    // would lose them.
    beast::flat_buffer buffer;
    const size_t limit = service.limits().maxBodyBytes;
    for (;;) {
        // A Beast parser takes a single message, so each request needs a new one.
        http::request_parser<http::string_body> parser;
        parser.header_limit(16 * 1024);
        parser.body_limit(limit);
        http::read_header(socket, buffer, parser, ec);
        // The declared length alone can pass the limit.
        if (ec == http::error::body_limit) {
            refuseEarly(socket, 11, {413, R"({"error":"the body is too large"})"});
            return;
        }
        if (ec) return;
        const auto& head = parser.get();
        const unsigned version = head.version();
        // Refused before a byte of the body is read.
        if (parser.content_length() && *parser.content_length() > limit) {
            refuseEarly(socket, version, {413, R"({"error":"the body is too large"})"});
            return;
        }
        const auto encoding = head[http::field::content_encoding];
        if (!encoding.empty() && encoding != "identity") {
            refuseEarly(socket, version,
                        {415, R"({"error":"bodies are taken uncompressed only"})"});
            return;
        }
        // A request without a body is already complete after its header, and `ec` is then still
        // clear from that read.
        if (!parser.is_done()) http::read(socket, buffer, parser, ec);
        if (ec == http::error::body_limit) {
            refuseEarly(socket, version, {413, R"({"error":"the body is too large"})"});
            return;
        }
        if (ec) return;
        const auto& req = parser.get();
        Request r;
        r.method = std::string(req.method_string());
        r.target = std::string(req.target());
        r.body = req.body();
        r.address = address;
        Response res;
        // An exception leaving this detached thread would end the whole process, so it becomes a
        // 500 and the connection carries on.
        try {
            res = service.handle(r);
        } catch (const std::exception&) {
            res = {500, R"({"error":"the service failed on this request"})"};
        }
        const bool keep = req.keep_alive();
        reply(socket, version, keep, res);
        if (!keep) return;
    }
}

}  // namespace

bool HttpServer::start() {
    Impl& m = *impl_;
    beast::error_code ec;
    m.acceptor = std::make_unique<tcp::acceptor>(m.io);
    const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), port_);
    m.acceptor->open(at.protocol(), ec);
    if (ec) return false;
    m.acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    m.acceptor->bind(at, ec);
    if (ec) return false;
    m.acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return false;
    // With port 0 the system picks the port; port() reports the real one from here on.
    port_ = m.acceptor->local_endpoint().port();
    // Set before the thread starts, since its loop would otherwise see false and end at once.
    m.running = true;
    m.acceptThread = std::thread([this] {
        Impl& im = *impl_;
        while (im.running) {
            beast::error_code aec;
            tcp::socket socket(im.io);
            im.acceptor->accept(socket, aec);
            if (aec || !im.running) continue;
            if (im.connections.load() >= maxConnections_) continue;  // closed as it goes
            socket.set_option(tcp::no_delay(true), aec);
            receiveTimeout(socket, 30);
            ++im.connections;
            std::thread([this, s = std::move(socket)]() mutable {
                Impl& i = *impl_;
                {
                    // Registered from inside the thread, where `s` has reached its final address
                    // after the moves.
                    std::lock_guard<std::mutex> lock(i.mutex);
                    i.open.insert(&s);
                }
                serve(s, service_);
                beast::error_code cec;
                {
                    // Erasing and closing under one lock means stop() never shuts down a
                    // descriptor that was closed and perhaps reused.
                    std::lock_guard<std::mutex> lock(i.mutex);
                    i.open.erase(&s);
                    s.close(cec);
                    --i.connections;
                }
                i.closed.notify_all();
            }).detach();
        }
    });
    return true;
}

void HttpServer::stop() {
    Impl& m = *impl_;
    // Returns at once when never started or already stopped, so the destructor may call this
    // again.
    if (!m.running.exchange(false)) return;
    beast::error_code ec;
    // Wakes the blocked accept.
    {
        tcp::socket poke(m.io);
        poke.connect(m.acceptor->local_endpoint(), ec);
    }
    // Once joined, no new connection thread can appear, so the count can only fall.
    if (m.acceptThread.joinable()) m.acceptThread.join();
    m.acceptor->close(ec);
    // The connections still open end their reads and go.
    std::unique_lock<std::mutex> lock(m.mutex);
    // Shuts down without closing: blocked reads wake, while each descriptor stays with its own
    // thread to close.
    for (tcp::socket* s : m.open) ::shutdown(s->native_handle(), SHUT_RDWR);
    m.closed.wait(lock, [&] { return m.connections.load() == 0; });
}

}  // namespace boards
