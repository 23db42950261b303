// What a program on a pseudo-terminal has written, for the profiles that play its
// terminal.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <string>

namespace oxu::bench {

// The bytes waiting on `fd`, waiting at most `millis` for some; empty when none came.
inline std::string readWithin(int fd, int millis) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, millis) <= 0 || !(p.revents & POLLIN)) return {};
    char buf[65536];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

}  // namespace oxu::bench
