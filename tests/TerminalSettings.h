// Whether a terminal's settings are as they were: the modes and control characters that
// a run changes and must put back.
#pragma once

#include <termios.h>

#include <cstring>

namespace oxu::test {

inline bool sameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace oxu::test
