#include "platform/terminal/WriteUnlessEnded.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal/TerminalSignals.h"
#include "platform/terminal/TerminalWait.h"

namespace oxu::platform::terminal {

std::size_t writeUnlessEnded(int fd, std::string_view bytes, int wakeFd) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (endingSignalArrived()) break;
        const ssize_t n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += std::size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Until there is room, or a signal comes.
            waitOnce({fd, POLLOUT, wakeFd}, std::nullopt);
        } else {
            break;
        }
    }
    return sent;
}

}  // namespace oxu::platform::terminal
