// A static loopback HTTP/1.1 server for the download benchmark, in its own
// process so that its memory and CPU are not counted as the downloader's.
// Prints its port on the first line of standard output, then serves until
// killed:
//   GET /api/bench/bytes/<N>[?piece=<P>&gap_us=<G>]  N bytes with Content-Length,
//        written P bytes at a time (default 1 MiB) with G microseconds between
//   GET /api/bench/ping                              {"ok":true}
// One thread per connection; connections are kept alive.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Size of the shared body pattern, which is also the largest piece a response is written in.
constexpr std::size_t kPattern = 1 << 20;
// Filled once in main before the first connection thread starts; after that it is only read.
std::vector<char> pattern;

// Loops until every byte is sent, retrying after EINTR. MSG_NOSIGNAL makes a closed peer return an
// error instead of raising SIGPIPE. Any error or zero-byte send returns false.
bool send_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Finds 'name=' anywhere in the target and parses the digits after it, giving the fallback when it
// is absent and 0 when no digits follow.
std::size_t param(const std::string& target, const char* name, std::size_t fallback) {
    const auto at = target.find(std::string(name) + "=");
    if (at == std::string::npos) return fallback;
    return std::strtoull(target.c_str() + at + std::strlen(name) + 1, nullptr, 10);
}

bool serve_bytes(int fd, const std::string& target) {
    // strtoull stops at '?', so /api/bench/bytes/20000?piece=1 gives 20000.
    const std::size_t total =
        std::strtoull(target.c_str() + std::strlen("/api/bench/bytes/"), nullptr, 10);
    // Clamping the piece size to 1..kPattern keeps the loop moving forward and every piece inside
    // the pattern.
    const std::size_t piece =
        std::max<std::size_t>(1, std::min(param(target, "piece", kPattern), kPattern));
    const auto gap = std::chrono::microseconds(param(target, "gap_us", 0));
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
        std::to_string(total) + "\r\n\r\n";
    if (!send_all(fd, head.data(), head.size())) return false;
    for (std::size_t sent = 0; sent < total;) {
        const std::size_t n = std::min(piece, total - sent);
        // The offset sent % (kPattern - n + 1) keeps offset + n within the pattern. With n =
        // kPattern the offset is always 0, and with n = 1 it cycles through every byte.
        if (!send_all(fd, pattern.data() + sent % (kPattern - n + 1), n)) return false;
        sent += n;
        // There is no sleep after the last piece, so gaps fall only between pieces.
        if (gap.count() > 0 && sent < total) std::this_thread::sleep_for(gap);
    }
    return true;
}

// Buffers input until a blank line ends the headers, answers that request, and keeps any bytes
// after it for the next request on the same kept-alive connection. Request bodies are not read.
// The connection ends on EOF, a read error or a failed send.
void serve(int fd) {
    std::string pending;
    char buffer[8192];
    for (;;) {
        std::size_t end;
        while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                ::close(fd);
                return;
            }
            pending.append(buffer, static_cast<std::size_t>(n));
        }
        const std::string request = pending.substr(0, end);
        pending.erase(0, end + 4);
        const auto first_space = request.find(' ');
        const auto second_space = request.find(' ', first_space + 1);
        // The target is the text between the first two spaces, e.g. /api/bench/ping from 'GET
        // /api/bench/ping HTTP/1.1'.
        const std::string target = request.substr(first_space + 1, second_space - first_space - 1);
        bool ok = true;
        if (target.rfind("/api/bench/bytes/", 0) == 0) {
            ok = serve_bytes(fd, target);
        } else if (target == "/api/bench/ping") {
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                      "Content-Length: 11\r\n\r\n{\"ok\":true}";
            ok = send_all(fd, reply.data(), reply.size());
        } else {
            const std::string reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            ok = send_all(fd, reply.data(), reply.size());
        }
        if (!ok) break;
    }
    ::close(fd);
}

} // namespace

int main() {
    // Fills the pattern with lowercase letters, computed from each index.
    pattern.resize(kPattern);
    for (std::size_t i = 0; i < kPattern; ++i)
        pattern[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname then reads back.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener < 0 ||
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 128) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("static_server");
        return 1;
    }
    // stdout is a pipe here, so it is block-buffered; the flush sends the port line at once to the
    // parent waiting for it.
    std::printf("%d\n", ntohs(address.sin_port));
    std::fflush(stdout);
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is simply retried.
        if (fd < 0) continue;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Each connection runs on its own detached thread, and serve closes the socket when the
        // connection ends.
        std::thread(serve, fd).detach();
    }
}
