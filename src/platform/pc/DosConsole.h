// DOS's character calls on the standard handles, as the text screen (redirected text)
// and the fatal error report make them.
#pragma once

#include <cstdint>

namespace oxu::platform {

class DosConsole {
  public:
    virtual ~DosConsole() = default;

    // One byte to standard output (at the BIOS cursor when it is the console).
    virtual void writeCharacter(std::uint8_t byte) = 0;
    // Empties the keyboard buffer, then waits for one key and returns its character.
    virtual std::uint8_t flushAndReadKey() = 0;
};

}  // namespace oxu::platform
