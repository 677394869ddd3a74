#pragma once
// A real HTTP server on 127.0.0.1 and an ephemeral port, running on its own
// thread for the life of the object. Tests register handlers on server() before
// start(), and read what arrived from requests().
// Debian builds the library with these features on; the class layouts depend
// on them, so the header must see the same set. Link with -lcpp-httplib.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#ifndef CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#endif
#ifndef CPPHTTPLIB_BROTLI_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#endif
#include <httplib.h>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velto::test {

struct ReceivedRequest {
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::string body;
    bool has_header(const std::string& name) const { return headers.count(name) > 0; }
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

class LoopbackServer {
  public:
    LoopbackServer() {
        // Recorded before the answer is written, so a client that has its
        // answer always finds its request here.
        server_.set_post_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(mutex_);
            requests_.push_back({req.method, req.path, req.headers, req.body});
            remote_ports_.insert(req.remote_port);
        });
        server_.set_keep_alive_max_count(100000);
        server_.set_tcp_nodelay(true); // no Nagle wait between head and body writes
    }
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& server() { return server_; }

    void start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    void stop() {
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

    std::vector<ReceivedRequest> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Connections that carried requests (distinct client ports).
    int connections_used() {
        std::lock_guard lock(mutex_);
        return static_cast<int>(remote_ports_.size());
    }

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<ReceivedRequest> requests_;
    std::set<int> remote_ports_;
};

} // namespace velto::test
