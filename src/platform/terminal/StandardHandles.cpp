#include "platform/terminal/StandardHandles.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace oxu::platform::terminal {

void keepStandardHandlesTaken() {
    // In order, so that each open takes the lowest free number: the one just found closed.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

HandleDevice examineHandle(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return {};
    HandleDevice handle{S_ISCHR(st.st_mode), std::nullopt};
    if (!handle.characterDevice || !::isatty(fd)) return handle;
#ifdef TIOCGDEV
    // The terminal behind the descriptor; fstat of a /dev/tty descriptor names /dev/tty.
    unsigned int device = 0;
    if (::ioctl(fd, TIOCGDEV, &device) == 0) {
        handle.terminal = TerminalId{device};
        return handle;
    }
#endif
    handle.terminal = TerminalId{std::uint64_t(st.st_rdev)};
    return handle;
}

DeviceInfo consoleInfo(const HandleDevice& handle, const std::optional<TerminalId>& screen) {
    const bool console = screen && handle.terminal == screen;
    return {handle.characterDevice, console, console};
}

}  // namespace oxu::platform::terminal
