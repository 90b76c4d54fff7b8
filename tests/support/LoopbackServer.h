// A real HTTP peer for tests: a cpp-httplib server on 127.0.0.1 on a free port, run on
// its own thread between Start() and Stop(). Handlers run on the server's threads, so
// what they record must be guarded. Gate holds a handler until the test lets it go.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class LoopbackServer {
public:
    LoopbackServer() {
        // One request per connection: a client's idle kept-alive connection would
        // otherwise hold Stop() for the server's keep-alive time-out.
        _server.set_keep_alive_max_count(1);
    }
    ~LoopbackServer() { Stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Register handlers here before Start().
    httplib::Server& http() { return _server; }

    // Binds 127.0.0.1 on a free port and serves until Stop(); false if it cannot bind.
    bool Start() {
        _port = _server.bind_to_any_port("127.0.0.1");
        if (_port <= 0) return false;
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // stop() is only safe once the accept loop runs.
        for (int i = 0; i < 2000 && !_server.is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return _server.is_running();
    }

    // Waits for running handlers: open their gates first.
    void Stop() {
        if (!_thread.joinable()) return;
        _server.stop();
        _thread.join();
    }

    int port() const { return _port; }
    std::string Url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + std::string(path);
    }

    // A loopback port with nobody listening (bound, read and released at once).
    static int ClosedPort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof(addr);
        int port = 0;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            port = ntohs(addr.sin_port);
        }
        if (fd >= 0) ::close(fd);
        return port;
    }

private:
    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
};

// Holds handlers until Open(); a waiter gives up after its time limit so that a failing
// test cannot hang the server's shutdown.
class Gate {
public:
    void Open() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _open = true;
        }
        _cv.notify_all();
    }
    // True if opened within the limit.
    bool Wait(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(_mutex);
        return _cv.wait_for(lock, limit, [this] { return _open; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _cv;
    bool _open = false;
};
