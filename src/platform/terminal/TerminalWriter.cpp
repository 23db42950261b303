/*
 * Keeps unsent bytes in one string with an offset for how far writing has got: send appends, flush
 * advances, and the string is emptied once all of it is out.
 */
#include "platform/terminal/TerminalWriter.h"

#include <unistd.h>

#include <cerrno>

namespace oxu::platform::terminal {

void TerminalWriter::send(std::string_view bytes) {
    if (gone_ || bytes.empty()) return;
    if (!waiting()) {
        queued_.clear();
        sent_ = 0;
    }
    queued_ += bytes;
    flush();
}

bool TerminalWriter::flush() {
    bool wrote = false;
    while (!gone_ && waiting()) {
        const ssize_t n = ::write(fd_, queued_.data() + sent_, queued_.size() - sent_);
        if (n > 0) {
            sent_ += std::size_t(n);
            wrote = true;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // No room now: the rest stays queued until the next flush or send.
            break;
        } else {
            // Final: later sends are dropped, and the unsent bytes still count as waiting.
            gone_ = true;
        }
    }
    if (!waiting()) {
        queued_.clear();
        sent_ = 0;
    }
    return wrote;
}

}  // namespace oxu::platform::terminal
