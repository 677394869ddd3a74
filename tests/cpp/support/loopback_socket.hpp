#pragma once
// A TCP socket bound to a free loopback port, for the tests' hand-written
// peers (the library server cannot send malformed or partial answers).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>

namespace velto::test {

struct LoopbackSocket {
    int fd;
    unsigned short port;
};

// Bound, not yet listening: a peer that must refuse connections keeps it so.
inline LoopbackSocket bind_loopback() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("cannot bind a loopback port");
    return {fd, ntohs(addr.sin_port)};
}

inline LoopbackSocket listen_on_loopback(int backlog) {
    const LoopbackSocket bound = bind_loopback();
    if (::listen(bound.fd, backlog) != 0) throw std::runtime_error("cannot listen on loopback");
    return bound;
}

} // namespace velto::test
