#pragma once
#include "loopback_socket.hpp"
// A loopback HTTP peer that refuses every request as too large the moment its
// head is in, before any of the body, as the service does with a form whose
// announced length is over its limit. What the client still sends is read
// and dropped until it stops: closing with bytes unread would make the kernel
// reset the connection, and the reset could overtake the answer.
#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velto::test {

class RefusingServer {
  public:
    static constexpr const char* kBody = R"({"error":"PAYLOAD_TOO_LARGE"})";

    RefusingServer() {
        const LoopbackSocket socket = listen_on_loopback(16);
        listen_fd_ = socket.fd;
        port_ = socket.port;
        thread_ = std::thread([this] { serve(); });
    }
    ~RefusingServer() {
        stopping_ = true;
        ::shutdown(listen_fd_, SHUT_RDWR);
        {
            std::lock_guard lock(mutex_);
            if (client_fd_ >= 0) ::shutdown(client_fd_, SHUT_RDWR);
        }
        thread_.join();
        ::close(listen_fd_);
    }
    RefusingServer(const RefusingServer&) = delete;
    RefusingServer& operator=(const RefusingServer&) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The request heads that arrived, in order.
    std::vector<std::string> heads() {
        std::lock_guard lock(mutex_);
        return heads_;
    }

  private:
    void serve() {
        while (!stopping_) {
            const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            {
                std::lock_guard lock(mutex_);
                client_fd_ = fd;
            }
            refuse(fd);
            std::lock_guard lock(mutex_);
            client_fd_ = -1;
            ::close(fd);
        }
    }

    void refuse(int fd) {
        std::string received;
        std::vector<char> buffer(64 << 10);
        std::size_t head_end = std::string::npos;
        while ((head_end = received.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n <= 0) return;
            received.append(buffer.data(), static_cast<std::size_t>(n));
        }
        {
            std::lock_guard lock(mutex_);
            heads_.push_back(received.substr(0, head_end));
        }
        const std::string body = kBody;
        const std::string answer = "HTTP/1.1 413 Payload Too Large\r\n"
                                   "Content-Type: application/json\r\n"
                                   "Connection: close\r\n"
                                   "Content-Length: " +
                                   std::to_string(body.size()) + "\r\n\r\n" + body;
        for (std::size_t sent = 0; sent < answer.size();) {
            const ssize_t n = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
        while (::recv(fd, buffer.data(), buffer.size(), 0) > 0) {
        }
    }

    int listen_fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    int client_fd_ = -1;
    std::vector<std::string> heads_;
};

} // namespace velto::test
