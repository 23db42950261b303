#include "platform/terminal/TtyMode.h"

#include <cerrno>

namespace oxu::platform::terminal {

TtyMode::TtyMode(int fd) : fd_(fd) {
    termios t;
    if (fd >= 0 && tcgetattr(fd, &t) == 0) saved_ = t;
}

TtyMode::~TtyMode() {
    restore();
}

void TtyMode::enterRaw() {
    if (!saved_) return;
    termios t = *saved_;
    t.c_iflag &=
        ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB);
    t.c_cflag |= CS8;
    // Reads return what is there at once; waiting is done with poll.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    // At once rather than after the output drained, which a stalled terminal never does;
    // the output settings stay as they are, so no byte already written changes meaning.
    while (tcsetattr(fd_, TCSANOW, &t) != 0 && errno == EINTR) {
    }
    raw_ = true;
}

void TtyMode::restore() {
    if (!saved_ || !raw_) return;
    while (tcsetattr(fd_, TCSANOW, &*saved_) != 0 && errno == EINTR) {
    }
    raw_ = false;
}

}  // namespace oxu::platform::terminal
