#include "platform/terminal/TerminalMachine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/terminal/EndNotices.h"
#include "platform/terminal/StandardHandles.h"
#include "platform/terminal/TerminalProbe.h"
#include "platform/terminal/TerminalWait.h"

namespace oxu::platform::terminal {
namespace {

using namespace std::chrono_literals;

// The end's wait for the terminal to take the last bytes: as long as it keeps taking
// them, up to this long without progress; after an ending signal, this long at most.
constexpr std::chrono::milliseconds endStallLimit = 1000ms;
constexpr std::chrono::milliseconds endAfterSignalLimit = 30ms;

}  // namespace

std::chrono::microseconds wakeOffsetFor(int pid) {
    constexpr std::uint32_t fibonacci = 2654435769u;  // 2^32 over the golden ratio
    const std::uint32_t spread = std::uint32_t(pid) * fibonacci;
    return std::chrono::microseconds(20 + std::int64_t(spread >> 20) * 6980 / 4096);
}

std::unique_ptr<TerminalMachine> TerminalMachine::open() {
    keepStandardHandlesTaken();
    TerminalMachineOptions options;
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        options.ttyFd = fd;
        options.closeTty = true;
    }
    return std::make_unique<TerminalMachine>(options);
}

TerminalMachine::Start TerminalMachine::start(const TerminalMachineOptions& options) {
    Start s;  // a VGA in mode 3, the cursor where the terminal reports it
    if (options.ttyFd >= 0) {
        const int flags = ::fcntl(options.ttyFd, F_GETFL);
        s.tty.reset(new Tty{options.ttyFd, options.closeTty, flags, TtyMode(options.ttyFd), {}});
        if (!s.tty->mode.valid() || flags < 0) {
            // Not a terminal after all: headless.
            if (options.closeTty) ::close(options.ttyFd);
            s.tty.reset();
        } else {
            // No write to the terminal may block: see TerminalWriter.
            ::fcntl(options.ttyFd, F_SETFL, flags | O_NONBLOCK);
        }
    }
    // The handlers come before raw mode, so that a signal during the capability query
    // (which may wait out its whole time-out) cannot leave the terminal raw.
    if (options.handleSignals)
        s.signals = std::make_unique<TerminalSignals>(s.tty ? s.tty->fd : -1,
                                                      s.tty ? s.tty->mode.saved() : nullptr);
    if (!s.tty) return s;
    s.tty->mode.enterRaw();
    const TerminalSize screen{columnsOfTextMode(s.setup.display.mode), s.setup.display.rows};
    s.tty->caps = probeTerminal(options.ttyFd, screen, options.queryTimeout, s.signals.get());
    if (const auto& at = s.tty->caps.cursor) {
        s.setup.display.cursor = {std::uint8_t(std::clamp(at->first - 1, 0, 24)),
                                  std::uint8_t(std::clamp(at->second - 1, 0, 79))};
    }
    return s;
}

TerminalMachine::TerminalMachine(const TerminalMachineOptions& options)
    : TerminalMachine(options, start(options)) {}

TerminalMachine::TerminalMachine(const TerminalMachineOptions& options, Start s)
    : options_(options),
      pc_(s.setup, *this),
      tty_(std::move(s.tty)),
      signals_(std::move(s.signals)) {
    // Decided once: a handle is the console when it is the terminal drawn on.
    const std::optional<TerminalId> screen = tty_ ? examineHandle(tty_->fd).terminal : std::nullopt;
    input_ = consoleInfo(examineHandle(options.inputFd), screen);
    output_ = consoleInfo(examineHandle(options.outputFd), screen);
    if (!tty_) return;
    try {
        caps_ = tty_->caps;
        window_ = {caps_.columns, caps_.rows};
        session_.emplace(caps_);
        writer_.emplace(tty_->fd);
        if (signals_) signals_->setRestoreBytes(session_->interruptedEnd());
        writer_->send(session_->start());
        if (writer_->gone()) hungUp_ = true;
        pushKeys(decoder_.feed(caps_.typedBytes, monotonicNow()));
    } catch (...) {
        // No destructor runs for a machine that was never made: what the start changed
        // goes back here.
        restoreTerminal();
        releaseTty();
        throw;
    }
}

TerminalMachine::~TerminalMachine() {
    restoreTerminal();
    releaseTty();
}

void TerminalMachine::releaseTty() {
    if (!tty_) return;
    if (tty_->close) {
        ::close(tty_->fd);
    } else {
        ::fcntl(tty_->fd, F_SETFL, tty_->statusFlags);
    }
}

void TerminalMachine::present() {
    if (!writer_ || hungUp_) return;
    writer_->flush();
    // While the last update is still on its way, the changes since wait: the next update
    // brings the terminal straight to the state of that moment.
    const bool pixels = session_->drawsPixels();
    const bool blinked = pixels && blinks_ && blinkPhaseNow() != shownPhase_;
    if (!writer_->waiting() && (dirty_ || blinked)) {
        dirty_ = false;
        // Drawn as an image, the blink's phase is the machine's own, from the display's
        // start.
        if (pixels) shownPhase_ = blinkPhaseNow();
        blinks_ = false;
        if (pc_.textModeShown()) {
            pc_.snapshot(shown_);
            if (pixels) {
                shown_.blink = shownPhase_;
                blinks_ = shown_.cursorVisible() || shown_.anyCellBlinks();
            }
            writer_->send(session_->update(shown_));
        }
    }
    if (writer_->gone()) hungUp_ = true;
}

void TerminalMachine::restoreTerminal() {
    if (restored_) return;
    restored_ = true;
    if (writer_ && session_ && !hungUp_) {
        const ScreenSnapshot screen = pc_.snapshot();
        const ScreenSnapshot* shown = pc_.textModeShown() ? &screen : nullptr;
        writer_->send(session_->end(shown));
        drainOutput();
    }
    // The replies the start's round did not wait for are read before the settings go
    // back, which would echo them and leave them to the shell.
    if (signals_) signals_->discardOwedReplies();
    if (tty_) tty_->mode.restore();
    signals_.reset();
}

void TerminalMachine::drainOutput() {
    auto lastProgress = WaitClock::now();
    Deadline cutOff;
    while (writer_->waiting() && !writer_->gone() && !hungUp_) {
        const auto now = WaitClock::now();
        if (!cutOff && signals_ && signals_->endingSignal()) cutOff = now + endAfterSignalLimit;
        auto until = lastProgress + endStallLimit;
        if (cutOff) until = std::min(until, *cutOff);
        if (now >= until) break;
        const std::size_t before = writer_->waitingBytes();
        wait({.until = until, .keys = false, .outputProgress = true});
        if (writer_->waitingBytes() < before) lastProgress = WaitClock::now();
    }
    // Given up: what the terminal still holds of them is dropped too, so that closing it
    // does not wait for a line that does not drain.
    if (writer_->waiting()) ::tcflush(writer_->fd(), TCOFLUSH);
}

short TerminalMachine::wait(const Waiting& w) {
    for (;;) {
        Deadline deadline = w.until;
        const std::optional<InputTime> escape = w.keys ? decoder_.deadline() : std::nullopt;
        if (escape) {
            const WaitClock::time_point settled{
                std::chrono::duration_cast<WaitClock::duration>(*escape)};
            deadline = deadline ? std::min(*deadline, settled) : settled;
        }
        WaitSet set;
        const bool outputWaits = writer_ && writer_->waiting();
        if (tty_ && !hungUp_) {
            set.terminal = tty_->fd;
            set.terminalEvents = short((w.keys ? POLLIN : 0) | (outputWaits ? POLLOUT : 0));
        }
        if (signals_) set.wake = signals_->wakeFd();
        set.other = w.other;
        set.otherEvents = w.otherEvents;
        const WaitResult r = waitOnce(set, deadline);
        if ((r.terminal & POLLOUT) && writer_) {
            writer_->flush();
            if (writer_->gone()) hungUp_ = true;
        }
        if (!(r.terminal & POLLIN) && (r.terminal & (POLLHUP | POLLERR | POLLNVAL))) hungUp_ = true;
        bool keysTaken = false;
        if (w.keys && ((r.terminal & POLLIN) || (escape && r.timedOut))) {
            takeInput((r.terminal & POLLIN) != 0);
            keysTaken = true;
        }
        // A poll that ran out found no input; one that found some took it all.
        inputLooked_ = w.keys && set.terminal >= 0 && (keysTaken || r.timedOut);
        // Output that went out, more of it to go, is no reason to stop, but for the end's
        // drain, which counts the progress.
        const bool outputOnly = (r.terminal & ~POLLOUT) == 0 && !r.timedOut && !r.woken &&
                                !r.other && !keysTaken && !hungUp_;
        if (!outputOnly || w.outputProgress) return r.other;
    }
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
        pc_.pushKey(k);  // a full buffer loses the key, as the BIOS does
}

void TerminalMachine::handleSignals() {
    if (signals_)
        if (const int sig = signals_->endingSignal()) throw TerminalClosed(sig);
    if (hungUp_) throw TerminalClosed(SIGHUP);
    if (!signals_ || !tty_) return;
    const bool continued = signals_->takeContinued();
    if (continued) {
        tty_->mode.enterRaw();
        writer_->send(session_->resume());
        if (writer_->gone()) hungUp_ = true;
        dirty_ = true;
    }
    // A resize while stopped sent its SIGWINCH to the job in the foreground then.
    if (signals_->takeResized() || continued) {
        winsize ws{};
        if (::ioctl(tty_->fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
            session_->resize(ws.ws_col, ws.ws_row);
            signals_->setRestoreBytes(session_->interruptedEnd());
            window_ = {ws.ws_col, ws.ws_row};
            dirty_ = true;
        }
    }
}

void TerminalMachine::takeInput(bool knownReadable) {
    if (!tty_ || hungUp_) return;
    for (bool readable = knownReadable;; readable = false) {
        // A raw terminal's read gives 0 bytes both when nothing was typed and when it
        // hung up: a look that does not wait tells the two apart.
        if (!readable) {
            const WaitResult r = waitOnce({tty_->fd, POLLIN}, WaitClock::now());
            if (!(r.terminal & POLLIN)) {
                if (r.terminal & (POLLHUP | POLLERR | POLLNVAL)) hungUp_ = true;
                break;
            }
        }
        std::uint8_t buf[4096];
        const ssize_t n = ::read(tty_->fd, buf, sizeof buf);
        if (n > 0) {
            if (signals_) signals_->noteInput({reinterpret_cast<const char*>(buf), std::size_t(n)});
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

BlinkPhase TerminalMachine::blinkPhaseNow() const {
    return blinkPhaseAt(std::chrono::duration<double>(WaitClock::now() - displayStart_).count());
}

Deadline TerminalMachine::nextBlinkChange() const {
    if (!session_ || !session_->drawsPixels() || !blinks_) return std::nullopt;
    const double now = std::chrono::duration<double>(WaitClock::now() - displayStart_).count();
    return displayStart_ + std::chrono::duration_cast<WaitClock::duration>(
                               std::chrono::duration<double>(platform::nextBlinkChange(now)));
}

short TerminalMachine::showAndWait(const Waiting& waiting) {
    handleSignals();
    present();
    handleSignals();  // the update may have found the terminal gone
    Waiting w = waiting;
    // An image's blink is drawn at its changes.
    if (const Deadline blink = nextBlinkChange())
        w.until = w.until ? std::min(*w.until, *blink) : *blink;
    const short ready = wait(w);
    handleSignals();
    return ready;
}

void TerminalMachine::idle(DosTime until) {
    // Until the time of day reads `until`, and this process's offset beyond.
    static const std::chrono::microseconds offset = wakeOffsetFor(::getpid());
    const auto micros = std::max<std::int64_t>(0, clock_.microsecondsUntil(until));
    showAndWait({.until = deadlineIn(std::chrono::microseconds(micros) + offset)});
}

void TerminalMachine::takeTypedKeys() {
    handleSignals();
    if (!inputLooked_) {
        takeInput(false);
    } else if (decoder_.deadline()) {
        pushKeys(decoder_.expire(monotonicNow()));
    }
    inputLooked_ = false;
}

void TerminalMachine::waitForKey() {
    showAndWait({});
}

void TerminalMachine::discardTypedKeys() {
    handleSignals();
    if (tty_) {
        ::tcflush(tty_->fd, TCIFLUSH);
        decoder_.reset();
    }
}

std::string TerminalMachine::endNotices(bool ranToItsEnd) const {
    if (!tty_) return "";
    std::string notices;
    if (caps_.colourSettingUnknown) notices += colourSettingNotice();
    if (caps_.pixelSettingUnknown) notices += pixelSettingNotice();
    // An image shows the whole screen in any window.
    if (ranToItsEnd && caps_.pixels.protocol == PixelProtocol::None)
        notices += windowNotice(window_, caps_.screen).value_or("");
    return notices;
}

DeviceInfo TerminalMachine::deviceInfo(StdHandle handle) {
    return handle == StdHandle::Input ? input_ : output_;
}

DosTime TerminalMachine::timeOfDay() {
    return clock_.timeOfDay();
}

ReadResult TerminalMachine::readStandardInput(std::span<std::uint8_t> into) {
    // The terminal is watched for a hang-up alone: keys typed there wait for their own
    // reads.
    for (;;) {
        const short ready =
            showAndWait({.keys = false, .other = options_.inputFd, .otherEvents = POLLIN});
        // A closed handle (POLLNVAL) is read too, so that its error ends the wait.
        if (!(ready & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
        const ssize_t n = ::read(options_.inputFd, into.data(), into.size());
        if (n >= 0) return {std::size_t(n), {}};
        if (errno != EINTR && errno != EAGAIN) return {0, {DosError::AccessDenied, {}}};
    }
}

void TerminalMachine::writeStandardOutput(std::uint8_t byte) {
    // The handle may take nothing for as long as it likes (a pipe nobody reads): the
    // write waits for room first, beside the signals, so that a wait never hides one.
    for (;;) {
        handleSignals();
        if (!wait({.keys = false, .other = options_.outputFd, .otherEvents = POLLOUT})) continue;
        const ssize_t n = ::write(options_.outputFd, &byte, 1);
        // A byte that the handle refuses is lost, as DOS loses it.
        if (n == 1 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) return;
    }
}

}  // namespace oxu::platform::terminal
