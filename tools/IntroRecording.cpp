#include "tools/IntroRecording.h"

#include <algorithm>
#include <cmath>

#include "frame/Program.h"
#include "intro/IntroSequence.h"
#include "intro/PictureFileName.h"
#include "platform/pc/BiosKeys.h"
#include "simulation/SimulatedPc.h"
#include "tools/PictureFile.h"
#include "tools/ToolError.h"

namespace oxu::tools {
namespace {

using platform::escKey;
// Time enough after Esc for the marquee's last frame, the closing sweep and the end.
constexpr double secondsAfterEsc = 120;

Hundredths hundredthsOf(double seconds) {
    return {std::llround(seconds * 100)};
}

// The simulated PC, watched as the terminal machine watches its display: a change
// marks it out of date, and each wait (a pause's idle, a key wait) takes the screen.
class CapturingPc final : public simulation::SimulatedPc {
  public:
    CapturingPc(const simulation::SimulatedPcConfig& config, Hundredths esc)
        : SimulatedPc(config), esc_(esc) {
        typeKey(esc.seconds(), escKey);
    }

    void idle(platform::DosTime until) override {
        capture(false);
        SimulatedPc::idle(until);
    }

    // The display as the run leaves it.
    void finish() { capture(true); }

    std::vector<RecordedScreen>& screens() { return screens_; }

  protected:
    void displayChanged(const platform::DisplayChange& change) override {
        outOfDate_ = true;
        SimulatedPc::displayChanged(change);
    }

    void waitForKey() override {
        capture(false);
        if (now() >= esc_.seconds()) typeKey(now() + 0.01, escKey);
        SimulatedPc::waitForKey();
    }

  private:
    void capture(bool atEnd) {
        if (!outOfDate_ && !atEnd) return;
        outOfDate_ = false;
        const platform::Pc& shown = pc();
        if (!shown.textModeShown() || shown.columns() != screenColumns ||
            shown.rows() != screenRows)
            return;
        RecordedScreen screen{shown.snapshot(), hundredthsOf(now())};
        // The run leaves the terminal with its cursor shown: at the end a shape that
        // hides it shows the BIOS's underline.
        if (atEnd && !screen.cursorVisible()) screen.cursorShape = platform::colourUnderline;
        screens_.push_back(std::move(screen));
    }

    Hundredths esc_;
    bool outOfDate_ = true;
    std::vector<RecordedScreen> screens_;
};

}  // namespace

RecordedRun recordIntro(const RunSettings& settings) {
    simulation::SimulatedPcConfig config;
    config.clockGrain = simulation::ClockGrain::Hundredths;
    config.startHundredths = 0;
    config.timeLimit = std::max(settings.esc.seconds(), 0.0) + secondsAfterEsc;
    CapturingPc machine(config, settings.esc);
    if (settings.picture) {
        const std::string name(intro::pictureFileName);
        platform::Pc& dos = machine.pc();
        machine.addFile(dos.joinPath(dos.currentDirectory(dos.currentDrive()), name),
                        *settings.picture);
    }

    RecordedRun run;
    try {
        run.exitCode = frame::runProgram(machine.pc(), &intro::IntroSequence);
    } catch (const simulation::SimulationExhausted& error) {
        throw ToolError(std::string("the intro did not end: ") + error.what());
    }
    machine.finish();
    run.screens = std::move(machine.screens());
    run.end = hundredthsOf(machine.now());
    run.record = machine.record();
    return run;
}

const RecordedScreen& screenAt(const RecordedRun& run, Hundredths moment) {
    const auto after =
        std::upper_bound(run.screens.begin(), run.screens.end(), moment,
                         [](Hundredths t, const RecordedScreen& s) { return t < s.time; });
    if (after == run.screens.begin()) return run.screens.front();
    return *std::prev(after);
}

}  // namespace oxu::tools
