// The terminal's line discipline for a run: raw input (no echo, no line editing, no
// signals from keys, no flow control, bytes as typed), output processing left as it
// was. The settings found at the start are put back exactly.
#pragma once

#include <termios.h>

#include <optional>

namespace oxu::platform::terminal {

class TtyMode {
  public:
    // Takes the settings of the terminal `fd`; nothing when it is no terminal.
    explicit TtyMode(int fd);
    ~TtyMode();
    TtyMode(const TtyMode&) = delete;
    TtyMode& operator=(const TtyMode&) = delete;

    bool valid() const { return saved_.has_value(); }
    void enterRaw();
    // Puts back the settings found at the start.
    void restore();
    const termios* saved() const { return saved_ ? &*saved_ : nullptr; }

  private:
    int fd_;
    std::optional<termios> saved_;
    bool raw_ = false;
};

}  // namespace oxu::platform::terminal
