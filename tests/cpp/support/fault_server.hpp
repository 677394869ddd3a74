#pragma once
#include "loopback_socket.hpp"
// A loopback HTTP peer that misbehaves in one chosen way, written on raw
// sockets: the library server behind LoopbackServer always frames its answers
// properly, and these faults are about framing and timing it never produces.
// Every connection is served on its own thread; held connections are let go
// when the object is destroyed.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velto::test {

enum class Fault {
    NothingListening,  // the port has no listener: the connection is refused
    ClosedAtOnce,      // accepted, then closed before any answer
    SlowHead,          // accepted and read, but no status line until released
    StallMidBody,      // 200 announcing kAnnounced bytes, kSent sent, then silence
    ResetMidBody,      // as StallMidBody, then a reset instead of silence
    CloseDelimited,    // 200 without Content-Length; the close ends the body
    HugeErrorBody,     // 500 with a 10 MiB body
    RedirectLoop,      // 302 back to the same path, forever
    RedirectElsewhere, // 302 to the same path on another origin
};

inline const char* fault_name(Fault f) {
    switch (f) {
    case Fault::NothingListening:
        return "NothingListening";
    case Fault::ClosedAtOnce:
        return "ClosedAtOnce";
    case Fault::SlowHead:
        return "SlowHead";
    case Fault::StallMidBody:
        return "StallMidBody";
    case Fault::ResetMidBody:
        return "ResetMidBody";
    case Fault::CloseDelimited:
        return "CloseDelimited";
    case Fault::HugeErrorBody:
        return "HugeErrorBody";
    case Fault::RedirectLoop:
        return "RedirectLoop";
    case Fault::RedirectElsewhere:
        return "RedirectElsewhere";
    }
    return "?";
}

inline constexpr Fault kAllFaults[] = {
    Fault::NothingListening, Fault::ClosedAtOnce, Fault::SlowHead,
    Fault::StallMidBody,     Fault::ResetMidBody, Fault::CloseDelimited,
    Fault::HugeErrorBody,    Fault::RedirectLoop, Fault::RedirectElsewhere,
};

class FaultServer {
  public:
    static constexpr std::size_t kAnnounced = 1 << 20;
    static constexpr std::size_t kSent = 64 << 10;
    static constexpr std::size_t kHugeBody = 10 << 20;

    // `elsewhere` is the origin RedirectElsewhere sends clients to.
    explicit FaultServer(Fault fault, std::string elsewhere = {})
        : fault_(fault), elsewhere_(std::move(elsewhere)) {
        const LoopbackSocket socket = bind_loopback();
        listen_fd_ = socket.fd;
        port_ = socket.port;
        if (fault_ == Fault::NothingListening) {
            // Bound but never listening: the port stays ours and refuses.
            return;
        }
        if (::listen(listen_fd_, 64) != 0) throw std::runtime_error("cannot listen on loopback");
        accept_thread_ = std::thread([this] { accept_loop(); });
    }
    ~FaultServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            for (int fd : open_fds_)
                ::shutdown(fd, SHUT_RDWR); // ends blocked reads and writes
        }
        released_.notify_all();
        ::shutdown(listen_fd_, SHUT_RDWR);
        if (accept_thread_.joinable()) accept_thread_.join();
        for (auto& t : connection_threads_)
            t.join();
        ::close(listen_fd_);
    }
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int connections() const { return connections_.load(); }
    // The request heads that arrived, in order.
    std::vector<std::string> heads() {
        std::lock_guard lock(mutex_);
        return heads_;
    }

    // The body bytes at [from, from + n): differ from place to place.
    static std::string body_bytes(std::size_t from, std::size_t n) {
        std::string s(n, '\0');
        for (std::size_t i = 0; i < n; ++i)
            s[i] = static_cast<char>('a' + ((from + i) * 7 + (from + i) / 23) % 26);
        return s;
    }
    // What CloseDelimited sends as its body.
    static std::string close_delimited_body() { return R"({"framing":"close"})"; }

  private:
    void accept_loop() {
        for (;;) {
            const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            std::lock_guard lock(mutex_);
            if (stopping_) {
                ::close(fd);
                return;
            }
            ++connections_;
            open_fds_.push_back(fd);
            connection_threads_.emplace_back([this, fd] {
                serve(fd);
                std::lock_guard guard(mutex_);
                open_fds_.erase(std::find(open_fds_.begin(), open_fds_.end(), fd));
                ::close(fd);
            });
        }
    }

    // Reads one request, its head and the body it announces; returns the
    // request target, or "" when the peer went away first. The body is read
    // too: closing with request bytes unread makes the kernel reset the
    // connection, and the reset can overtake the answer before the client
    // has read it (an upload then loses a close-delimited answer).
    std::string read_head(int fd) {
        std::string request;
        char buffer[8192];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return {};
            request.append(buffer, static_cast<std::size_t>(n));
        }
        const std::size_t head_end = request.find("\r\n\r\n");
        const std::string head = request.substr(0, head_end);
        for (const std::size_t length = announced_length(head);
             request.size() - (head_end + 4) < length;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return {};
            request.append(buffer, static_cast<std::size_t>(n));
        }
        {
            std::lock_guard lock(mutex_);
            heads_.push_back(head);
        }
        const auto first = head.find(' ');
        const auto second = head.find(' ', first + 1);
        return head.substr(first + 1, second - first - 1);
    }

    // The Content-Length of a request head (0 without one).
    static std::size_t announced_length(const std::string& head) {
        std::string lower(head);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const std::string field = "\r\ncontent-length:";
        const auto at = lower.find(field);
        if (at == std::string::npos) return 0;
        return std::strtoull(lower.c_str() + at + field.size(), nullptr, 10);
    }

    static bool send_all(int fd, const std::string& bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    void hold() {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [&] { return stopping_; });
    }

    void serve(int fd) {
        if (fault_ == Fault::ClosedAtOnce) return;
        const std::string target = read_head(fd);
        if (target.empty()) return;
        const std::string announced =
            "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
            "Content-Length: " +
            std::to_string(kAnnounced) + "\r\n\r\n";
        switch (fault_) {
        case Fault::SlowHead:
            hold();
            break;
        case Fault::StallMidBody:
            if (send_all(fd, announced + body_bytes(0, kSent))) hold();
            break;
        case Fault::ResetMidBody:
            if (send_all(fd, announced + body_bytes(0, kSent))) {
                ::usleep(50000); // let the bytes arrive before the reset overtakes them
                const linger abortive{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            }
            break;
        case Fault::CloseDelimited:
            send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                         "Connection: close\r\n\r\n" +
                             close_delimited_body());
            break;
        case Fault::HugeErrorBody:
            send_all(fd, "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/plain\r\n"
                         "Content-Length: " +
                             std::to_string(kHugeBody) + "\r\n\r\n" + std::string(kHugeBody, 'e'));
            break;
        case Fault::RedirectLoop:
            send_all(fd, "HTTP/1.1 302 Found\r\nLocation: " + target +
                             "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            break;
        case Fault::RedirectElsewhere:
            send_all(fd, "HTTP/1.1 302 Found\r\nLocation: " + elsewhere_ + target +
                             "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            break;
        case Fault::NothingListening:
        case Fault::ClosedAtOnce:
            break;
        }
    }

    Fault fault_;
    std::string elsewhere_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::thread accept_thread_;
    std::vector<std::thread> connection_threads_;
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    std::vector<int> open_fds_;
    std::vector<std::string> heads_;
};

} // namespace velto::test
