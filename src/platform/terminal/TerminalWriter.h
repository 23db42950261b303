// The bytes on their way to the terminal. A write never blocks: what the terminal does
// not take at once waits here until it can write again, so a terminal that stops reading
// (a stalled reader, a slow link, a suspended window) never holds the program up.
#pragma once

#include <string>
#include <string_view>

namespace oxu::platform::terminal {

class TerminalWriter {
  public:
    // `fd` is the terminal, already set not to block.
    explicit TerminalWriter(int fd) : fd_(fd) {}

    // Queues `bytes` behind those still waiting and writes what the terminal takes now.
    void send(std::string_view bytes);
    // Writes what the terminal takes now of the waiting bytes; true when some went.
    bool flush();
    bool waiting() const { return sent_ < queued_.size(); }
    std::size_t waitingBytes() const { return queued_.size() - sent_; }
    // The terminal refused a write: it hung up or is gone.
    bool gone() const { return gone_; }
    int fd() const { return fd_; }

  private:
    int fd_;
    std::string queued_;
    std::size_t sent_ = 0;  // the bytes of queued_ already written
    bool gone_ = false;
};

}  // namespace oxu::platform::terminal
