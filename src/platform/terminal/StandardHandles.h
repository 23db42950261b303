// The standard handles as the program finds them at the start: closed ones kept taken,
// and which of them is the console.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc/PcTypes.h"

namespace oxu::platform::terminal {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that nothing the
// program opens later takes their numbers: a closed input then reads as its end and a
// closed output discards. Runs before anything else is opened.
void keepStandardHandlesTaken();

// The device number of a terminal, the same however the terminal was opened (by its own
// name or as /dev/tty).
struct TerminalId {
    std::uint64_t device = 0;
    friend bool operator==(const TerminalId&, const TerminalId&) = default;
};

// What a descriptor leads to.
struct HandleDevice {
    bool characterDevice = false;
    std::optional<TerminalId> terminal;  // nothing: no terminal
};

HandleDevice examineHandle(int fd);

// A handle is the console only when the machine draws on a terminal (`screen`) and the
// handle is that same terminal; any other file or device is redirected.
DeviceInfo consoleInfo(const HandleDevice& handle, const std::optional<TerminalId>& screen);

}  // namespace oxu::platform::terminal
