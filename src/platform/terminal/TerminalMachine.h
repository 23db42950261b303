// The real product's host: the PC's VGA text display drawn on the controlling
// terminal, the keyboard read raw from it, the local clock and POSIX files (with the
// installed data folder behind the current directory).
//
// It draws on /dev/tty whether or not standard output is redirected; without a
// controlling terminal it runs headless, keeping display memory and drawing nothing.
// A standard handle is the console only when it is that same terminal; every other
// handle, a terminal or not, is redirected. Screen updates go out when the program waits
// (idle, key waits) and at the end, without ever blocking: while the terminal takes no
// output the display's changes gather, and its latest state goes out once it can.
// Every end puts the terminal back: the destructor after a normal end, a fatal error
// or TerminalClosed; the signal handlers otherwise (see TerminalSignals).
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "platform/pc/Pc.h"
#include "platform/pc/PcHost.h"
#include "platform/posix/InstalledFiles.h"
#include "platform/posix/LocalClock.h"
#include "platform/terminal/KeyDecoder.h"
#include "platform/terminal/TerminalCaps.h"
#include "platform/terminal/TerminalClosed.h"
#include "platform/terminal/TerminalSession.h"
#include "platform/terminal/TerminalSignals.h"
#include "platform/terminal/TerminalWait.h"
#include "platform/terminal/TerminalWriter.h"
#include "platform/terminal/TtyMode.h"
#include "platform/terminal/VtRenderer.h"

namespace oxu::platform::terminal {

// How long after the time of day turns to the hundredth that a pause waits for the idle
// of process `pid` wakes: a fixed time of its own, from 20 us to 7 ms, the pids of runs
// started one after another spread evenly over it. Every run reads the same wall clock
// in hundredths, so without it every run on a machine would wake at the same instant of
// each hundredth (a server with 2,000 viewers wakes some 130 at once). The reading at the
// wake is the same hundredth either way, so each pause ends on the same reading and the
// frames only come a fixed time later; the rest of the hundredth is left for a wake-up
// that comes late.
std::chrono::microseconds wakeOffsetFor(int pid);

struct TerminalMachineOptions {
    // The terminal to draw on and read keys from (set not to block while the machine
    // has it); -1: headless.
    int ttyFd = -1;
    bool closeTty = false;
    int inputFd = 0;
    int outputFd = 1;
    std::chrono::milliseconds queryTimeout{100};
    bool handleSignals = true;
};

class TerminalMachine : private PcHost {
  public:
    // The machine of this process: closed standard handles kept taken first, then the
    // controlling terminal, or headless when there is none.
    static std::unique_ptr<TerminalMachine> open();

    explicit TerminalMachine(const TerminalMachineOptions& options);
    ~TerminalMachine() override;
    TerminalMachine(const TerminalMachine&) = delete;
    TerminalMachine& operator=(const TerminalMachine&) = delete;

    // The PC that the program runs on.
    Pc& pc() { return pc_; }

    bool headless() const { return !tty_; }
    const TerminalCaps& caps() const { return caps_; }
    // Whether bytes still wait for the terminal to take them.
    bool outputWaiting() const { return writer_ && writer_->waiting(); }
    // What the run is to say on standard error once the terminal is given back, a line
    // each: a colour setting that named no mode, and, after a run that ran to its end, a
    // window too small for the screen.
    std::string endNotices(bool ranToItsEnd) const;

  private:
    // --- The host -------------------------------------------------------------------
    DosTime timeOfDay() override;
    void idle(DosTime until) override;
    // Without a look of its own where the last wait has just looked at the terminal's
    // input: a marquee frame makes one wait, and no poll beside it.
    void takeTypedKeys() override;
    void waitForKey() override;
    void discardTypedKeys() override;
    FileSystem& files() override { return files_; }
    // As found at the start.
    DeviceInfo deviceInfo(StdHandle handle) override;
    // Waits for bytes, still ending the run on a signal or a hang-up of the terminal.
    ReadResult readStandardInput(std::span<std::uint8_t> into) override;
    // Waits while the handle takes nothing, but ends the run on an ending signal.
    void writeStandardOutput(std::uint8_t byte) override;
    void displayChanged(const DisplayChange& change) override;

    struct Tty {
        int fd;
        bool close;
        int statusFlags;  // the descriptor's flags before it was set not to block
        TtyMode mode;
        TerminalCaps caps;
    };
    struct Start {
        std::unique_ptr<Tty> tty;
        std::unique_ptr<TerminalSignals> signals;
        PcSetup setup;
    };
    static Start start(const TerminalMachineOptions& options);
    TerminalMachine(const TerminalMachineOptions& options, Start start);

    // Sends what changed on the display since the last update, once the terminal has
    // taken the update before.
    void present();
    // Shows the last state with the cursor at the hardware cursor and visible, the DOS
    // console's colours in the terminal's own, puts back the terminal's colours, modes
    // and settings. Runs once, from the destructor.
    void restoreTerminal();
    // Closes the terminal, or gives it back its descriptor's flags.
    void releaseTty();
    // Waits for the bytes still on their way while the terminal takes them, but briefly
    // once an ending signal has come.
    void drainOutput();
    // Handles the signals noted since the last call; throws TerminalClosed for an end.
    void handleSignals();
    // What a wait waits for beside a signal and the terminal's hang-up.
    struct Waiting {
        Deadline until{};             // nothing: as long as it takes
        bool keys = true;             // the terminal's input, taken into the keyboard buffer
        int other = -1;               // a redirected standard handle
        short otherEvents = 0;        // POLLIN or POLLOUT
        bool outputProgress = false;  // returns too when the terminal took some output
    };
    // The one wait of the machine: one poll at a time over the terminal (its input, and
    // room while bytes wait for it, which go out as it takes them), the signal pipe and
    // the other handle, until the deadline or the Esc decoder's time, keys, a signal, a
    // hang-up or the other handle's events. Returns the other handle's poll events.
    short wait(const Waiting& waiting);
    // The screen's changes sent, then the wait, with the signals handled around each.
    short showAndWait(const Waiting& waiting);
    // Takes what the terminal has typed into the keyboard buffer, without waiting;
    // `knownReadable`: a wait has just found input there.
    void takeInput(bool knownReadable);
    void pushKeys(const std::vector<BiosKey>& keys);
    static InputTime monotonicNow();

    TerminalMachineOptions options_;
    Pc pc_;
    std::unique_ptr<Tty> tty_;
    TerminalCaps caps_;
    std::optional<TerminalSession> session_;
    std::optional<TerminalWriter> writer_;
    std::unique_ptr<TerminalSignals> signals_;
    DeviceInfo input_;
    DeviceInfo output_;
    KeyDecoder decoder_;
    InstalledFiles files_{installedDataDirectory()};
    TerminalSize window_;  // the window's size as last found
    // Drawn as an image: blinking text and the cursor blink at the VGA's rates, from the
    // display's start; whether the screen last sent has either, and its phase.
    WaitClock::time_point displayStart_ = WaitClock::now();
    bool blinks_ = false;
    BlinkPhase shownPhase_;
    // The phase of the blink now, and the moment it next changes (nothing: no blink).
    BlinkPhase blinkPhaseNow() const;
    Deadline nextBlinkChange() const;
    bool dirty_ = true;
    // The last wait looked at the terminal's input and took what it found, and nothing
    // has looked since.
    bool inputLooked_ = false;
    ScreenSnapshot shown_;  // the display as the last update took it, its room kept
    bool hungUp_ = false;
    bool restored_ = false;
    LocalClock clock_;
};

}  // namespace oxu::platform::terminal
