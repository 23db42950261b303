#include "platform/terminal/TerminalMachine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/LocalTime.h"
#include "platform/terminal/SessionBytes.h"

namespace oxu::platform::terminal {
namespace {

constexpr std::int64_t nanosPerHundredth = 10'000'000;

}  // namespace

std::unique_ptr<TerminalMachine> TerminalMachine::open() {
    TerminalMachineOptions options;
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        options.ttyFd = fd;
        options.closeTty = true;
    }
    return std::make_unique<TerminalMachine>(options);
}

TerminalMachine::Start TerminalMachine::start(const TerminalMachineOptions& options) {
    Start s;
    s.setup.adapter = VideoAdapter::Vga;
    s.setup.mode = videomode::text80x25;
    s.setup.rows = 25;
    s.setup.activePage = 0;
    s.setup.cursorShape = {6, 7};
    if (options.ttyFd >= 0) {
        s.tty.reset(new Tty{options.ttyFd, options.closeTty, TtyMode(options.ttyFd), {}});
        if (!s.tty->mode.valid()) {
            // Not a terminal after all: headless.
            if (options.closeTty) ::close(options.ttyFd);
            s.tty.reset();
        }
    }
    // The handlers come before raw mode, so that a signal during the capability query
    // (which may wait out its whole time-out) cannot leave the terminal raw.
    if (options.handleSignals)
        s.signals = std::make_unique<TerminalSignals>(s.tty ? s.tty->fd : -1,
                                                      s.tty ? s.tty->mode.saved() : nullptr);
    if (!s.tty) return s;
    s.tty->mode.enterRaw();
    s.tty->caps = detectCaps(options.ttyFd, options.queryTimeout);
    if (const auto& at = s.tty->caps.cursor) {
        s.setup.cursor = {std::uint8_t(std::clamp(at->first - 1, 0, 24)),
                          std::uint8_t(std::clamp(at->second - 1, 0, 79))};
    }
    return s;
}

TerminalMachine::TerminalMachine(const TerminalMachineOptions& options)
    : TerminalMachine(options, start(options)) {}

TerminalMachine::TerminalMachine(const TerminalMachineOptions& options, Start s)
    : EmulatedPc(s.setup),
      options_(options),
      tty_(std::move(s.tty)),
      signals_(std::move(s.signals)) {
    if (!tty_) return;
    caps_ = tty_->caps;
    renderer_.emplace(caps_.renderer, caps_.columns, caps_.rows);
    if (signals_) signals_->setRestoreBytes(interruptedSessionEndBytes(caps_));
    if (!writeAll(tty_->fd, sessionStartBytes(caps_))) hungUp_ = true;
    pushKeys(decoder_.feed(caps_.typedBytes, monotonicNow()));
}

TerminalMachine::~TerminalMachine() {
    restoreTerminal();
    if (tty_ && tty_->close) ::close(tty_->fd);
}

DisplayImage TerminalMachine::image(bool showCursor) const {
    DisplayImage im;
    im.columns = columns();
    im.rows = rows();
    im.cells = shownCells();
    for (std::uint8_t i = 0; i < 16; ++i)
        im.palette[i] = paletteRegister(i);
    im.border = border();
    im.cursor = hardwareCursor();
    im.cursorVisible = showCursor || cursorShape().visible();
    return im;
}

void TerminalMachine::present() {
    if (!renderer_ || hungUp_ || !dirty_) return;
    dirty_ = false;
    if (!textModeShown()) return;
    const std::string bytes = renderer_->update(image(false));
    if (!bytes.empty() && !writeAll(tty_->fd, bytes)) hungUp_ = true;
}

void TerminalMachine::restoreTerminal() {
    if (restored_) return;
    restored_ = true;
    if (tty_ && !hungUp_) {
        std::string out;
        if (renderer_ && textModeShown()) out = renderer_->handBack(image(true));
        out += sessionEndBytes(caps_);
        writeAll(tty_->fd, out);
    }
    if (tty_) tty_->mode.restore();
    signals_.reset();
}

void TerminalMachine::displayChanged(const DisplayChange&) {
    dirty_ = true;
}

InputTime TerminalMachine::monotonicNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return InputTime{std::int64_t(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000};
}

void TerminalMachine::pushKeys(const std::vector<BiosKey>& keys) {
    for (const BiosKey& k : keys)
        pushKey(k);  // a full buffer loses the key, as the BIOS does
}

void TerminalMachine::handleSignals() {
    if (signals_)
        if (const int sig = signals_->endingSignal()) throw TerminalClosed(sig);
    if (hungUp_) throw TerminalClosed(SIGHUP);
    if (!signals_ || !tty_) return;
    const bool continued = signals_->takeContinued();
    if (continued) {
        tty_->mode.enterRaw();
        if (!writeAll(tty_->fd, sessionStartBytes(caps_))) hungUp_ = true;
        renderer_->invalidate();
        dirty_ = true;
    }
    // A resize while stopped sent its SIGWINCH to the job in the foreground then.
    if (signals_->takeResized() || continued) {
        winsize ws{};
        if (::ioctl(tty_->fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
            renderer_->resize(ws.ws_col, ws.ws_row);
            dirty_ = true;
        }
    }
}

void TerminalMachine::takeInput(bool knownReadable) {
    if (!tty_ || hungUp_) return;
    for (bool readable = knownReadable;; readable = false) {
        if (!readable) {
            pollfd p{tty_->fd, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) break;
            if (!(p.revents & POLLIN)) {
                if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) hungUp_ = true;
                break;
            }
        }
        std::uint8_t buf[4096];
        const ssize_t n = ::read(tty_->fd, buf, sizeof buf);
        if (n > 0) {
            pushKeys(decoder_.feed(std::span(buf, std::size_t(n)), monotonicNow()));
            if (std::size_t(n) < sizeof buf) break;  // all there was
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno == EIO) hungUp_ = true;  // readable but nothing: hung up
        break;
    }
    if (decoder_.deadline()) pushKeys(decoder_.expire(monotonicNow()));
}

void TerminalMachine::wait(std::optional<std::chrono::nanoseconds> timeout) {
    handleSignals();  // the update just before may have found the terminal gone
    if (const auto d = decoder_.deadline()) {
        const std::chrono::nanoseconds untilEsc = std::max(*d - monotonicNow(), InputTime{0});
        timeout = timeout ? std::min(*timeout, untilEsc) : untilEsc;
    }
    pollfd fds[2];
    nfds_t n = 0;
    if (tty_ && !hungUp_) fds[n++] = {tty_->fd, POLLIN, 0};
    if (signals_ && signals_->wakeFd() >= 0) fds[n++] = {signals_->wakeFd(), POLLIN, 0};
    timespec ts{};
    if (timeout) {
        ts.tv_sec = time_t(timeout->count() / 1'000'000'000);
        ts.tv_nsec = long(timeout->count() % 1'000'000'000);
    }
    const int ready = ::ppoll(fds, n, timeout ? &ts : nullptr, nullptr);
    bool ttyReadable = false;
    for (nfds_t i = 0; ready > 0 && i < n; ++i) {
        if (!fds[i].revents) continue;
        if (tty_ && fds[i].fd == tty_->fd) {
            ttyReadable = (fds[i].revents & POLLIN) != 0;
            if (!ttyReadable) hungUp_ = true;  // hang-up or error without input
        } else {
            signals_->drainWake();
        }
    }
    if (ttyReadable || decoder_.deadline()) takeInput(ttyReadable);
    handleSignals();
}

void TerminalMachine::idle() {
    handleSignals();
    present();
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Until the hundredths of the time of day change (and a little beyond).
    const std::int64_t untilNext = nanosPerHundredth - now.tv_nsec % nanosPerHundredth + 20'000;
    wait(std::chrono::nanoseconds(untilNext));
}

std::optional<BiosKey> TerminalMachine::peekKey(bool extendedFunctions) {
    handleSignals();
    takeInput(false);
    return EmulatedPc::peekKey(extendedFunctions);
}

void TerminalMachine::waitForKey() {
    handleSignals();
    present();
    wait(std::nullopt);
}

void TerminalMachine::discardTypedKeys() {
    handleSignals();
    if (tty_) {
        ::tcflush(tty_->fd, TCIFLUSH);
        decoder_.reset();
    }
}

DeviceInfo TerminalMachine::deviceInfo(StdHandle handle) {
    const int fd = handle == StdHandle::Input ? options_.inputFd : options_.outputFd;
    struct stat st;
    if (::fstat(fd, &st) != 0) return {false, false, false};
    const bool console = ::isatty(fd) != 0;
    return {S_ISCHR(st.st_mode), console, console};
}

DosTime TerminalMachine::timeOfDay() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // The local time's offset from UTC changes only on a minute (zones and daylight
    // saving go by whole minutes): it is looked up once a minute.
    const std::int64_t minute = std::int64_t(ts.tv_sec) / 60;
    if (minute != offsetMinute_) {
        tm local;
        localtime_r(&ts.tv_sec, &local);
        offsetMinute_ = minute;
        utcOffset_ = local.tm_gmtoff;
    }
    return localTimeOfDay(ts.tv_sec, ts.tv_nsec, utcOffset_);
}

ReadResult TerminalMachine::readStandardInput(std::span<std::uint8_t> into) {
    // The terminal is polled for a hang-up alone: keys typed there wait for their own reads.
    for (;;) {
        present();
        handleSignals();  // after the update, which may find the terminal gone
        pollfd fds[3] = {{options_.inputFd, POLLIN, 0}, {-1, POLLIN, 0}, {-1, 0, 0}};
        if (signals_) fds[1].fd = signals_->wakeFd();
        if (tty_ && !hungUp_) fds[2].fd = tty_->fd;
        if (::poll(fds, 3, -1) < 0 && errno != EINTR) return {0, {DosError::AccessDenied, {}}};
        if (fds[1].revents) signals_->drainWake();
        if (fds[2].revents & (POLLHUP | POLLERR | POLLNVAL)) hungUp_ = true;
        // A closed handle (POLLNVAL) is read too, so that its error ends the wait.
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
        const ssize_t n = ::read(options_.inputFd, into.data(), into.size());
        if (n >= 0) return {std::size_t(n), {}};
        if (errno != EINTR && errno != EAGAIN) return {0, {DosError::AccessDenied, {}}};
    }
}

bool TerminalMachine::outputIsConsole() {
    return ::isatty(options_.outputFd) != 0;
}

void TerminalMachine::writeRedirectedOutput(std::uint8_t byte) {
    while (::write(options_.outputFd, &byte, 1) < 0 && errno == EINTR) {
    }
}

}  // namespace oxu::platform::terminal
