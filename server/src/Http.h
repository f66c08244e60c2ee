// Http: the service's HTTP/1.1 listener (Boost.Beast) on 127.0.0.1 only. One thread a
// connection, at most `maxConnections` at once (more are closed at once); a body is
// refused by its declared length before it is read, and no body is read past the limit.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace boards {

class Service;

class HttpServer {
public:
    HttpServer(Service& service, uint16_t port, int maxConnections = 256);
    ~HttpServer();
    // Binds 127.0.0.1:port (0: any free port); false when it cannot.
    bool start();
    uint16_t port() const { return port_; }
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Service& service_;
    uint16_t port_;
    int maxConnections_;
};

}  // namespace boards
