// A tiny HTTP server on 127.0.0.1 for tests: answers each path from a table, or holds the
// connection open without a word ("stall"). Runs on its own thread until destroyed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <map>
#include <string>
#include <thread>
#include <vector>

// Listens on a free loopback port and answers one connection at a time on its own thread. The
// constructor already binds and listens, so url() is valid at once; replies are then registered,
// and start() launches the loop that accepts a connection, reads its request, looks up the path
// and writes the reply. The reply table has no lock and must not change after start(). Stalled
// connections are kept open until the destructor, which joins the thread before it touches them.
class LoopbackServer {
public:
    struct Reply {
        std::string statusLine = "200 OK";
        std::string headers;  // extra header lines, each ending in \r\n
        std::string body = "ok";
        bool stall = false;  // read the request, then say nothing
        bool echo = false;   // answer with the request's method, content type and body
    };

    LoopbackServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 asks the system for any free port; getsockname() below reads back which one it
        // gave.
        addr.sin_port = 0;
        bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listener_, 16);
        socklen_t len = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~LoopbackServer() {
        stop_ = true;
        // The server thread adds to held_, so it must have ended before the descriptors are
        // closed. Without a call to start() there is no thread to join.
        if (thread_.joinable()) thread_.join();
        for (int fd : held_) close(fd);
        close(listener_);
    }

    void on(const std::string& path, Reply reply) { replies_[path] = std::move(reply); }
    void start() {
        thread_ = std::thread([this] { serve(); });
    }
    // The path must begin with a slash, since it directly follows the port number.
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int port() const { return port_; }

    // A port on which nothing listens (bound, then closed).
    static int closedPort() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        close(fd);
        return ntohs(addr.sin_port);
    }

private:
    void serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            // The wait is limited to 50 ms so that the loop looks at stop_ again even when nobody
            // connects; a blocking accept would hold up the destructor.
            if (poll(&p, 1, 50) <= 0) continue;
            const int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            answer(fd);
        }
    }

    void answer(int fd) {
        std::string request;
        char buf[1024];
        // Reads until the blank line that ends the headers. It also gives up at 16384 bytes, when
        // the peer closes, or after a second without data, and then works with what it has.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) break;
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        // The path lies between the first two spaces: in GET /ok HTTP/1.1 the start is 4 and the
        // next space is at 7, which leaves /ok. A query string would be part of the key.
        const size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        auto it = replies_.find(path);
        // The reply is a copy, so an echo can replace its body without changing the table.
        Reply reply = it != replies_.end() ? it->second : Reply{"404 Not Found", "", "none", false};
        if (reply.echo) reply.body = echoOf(fd, request);
        if (reply.stall) {
            // The descriptor stays open and unanswered, and the thread is free to serve the next
            // connection.
            held_.push_back(fd);
            return;
        }
        // A reply whose status line ends in " (no length)" leaves the length out: the body
        // ends where the connection does.
        std::string status = reply.statusLine;
        const std::string unsized = " (no length)";
        // The size is compared first because the subtraction after it would wrap around for a
        // short status: 200 OK has 6 characters and the suffix 12.
        const bool sized =
            status.size() < unsized.size() ||
            status.compare(status.size() - unsized.size(), unsized.size(), unsized) != 0;
        if (!sized) status.resize(status.size() - unsized.size());
        const std::string length =
            sized ? "Content-Length: " + std::to_string(reply.body.size()) + "\r\n" : "";
        const std::string text = "HTTP/1.1 " + status + "\r\n" + length + "Connection: close\r\n" +
                                 reply.headers + "\r\n" + reply.body;
        (void)!write(fd, text.data(), text.size());
        // For a reply without a length, this close is what tells the client that the body is
        // complete.
        close(fd);
    }

    // "METHOD content-type\n" and the body, read to its stated length.
    static std::string echoOf(int fd, std::string request) {
        const size_t end = request.find("\r\n\r\n");
        if (end == std::string::npos) return "";
        // Finds a header by its name, which must be given in lower case, and returns an empty
        // string if it is absent. The search runs on a lower-case copy of the same length, so its
        // positions also fit the request, from which the value is taken unchanged.
        auto header = [&](const std::string& name) {
            std::string lower = request.substr(0, end);
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const size_t at = lower.find("\r\n" + name + ":");
            if (at == std::string::npos) return std::string();
            // Skips the line break, the name and the colon: 2 + 12 + 1 = 15 characters for
            // content-type.
            size_t from = at + name.size() + 3;
            while (from < end && request[from] == ' ') ++from;
            return request.substr(from, request.find("\r\n", from) - from);
        };
        const std::string lengthText = header("content-length");
        const size_t length = lengthText.empty() ? 0 : std::stoul(lengthText);
        char buf[4096];
        // Part of the body may have arrived with the headers. What follows the 4-byte blank-line
        // mark counts as body, and reading goes on until that reaches the stated length.
        while (request.size() - end - 4 < length) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) break;
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        return request.substr(0, request.find(' ')) + " " + header("content-type") + "\n" +
               request.substr(end + 4);
    }

    int listener_ = -1;
    int port_ = 0;
    // Written by the thread that destroys the server and read by the server thread, hence atomic.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::map<std::string, Reply> replies_;  // filled before start()
    std::vector<int> held_;                 // server thread only
};
