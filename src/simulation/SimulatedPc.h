// A deterministic PC for tests: the PC, of any display kind and start state, on a host
// whose virtual clock moves only while the program waits, with keys typed at scripted
// virtual times, files held in memory, standard handles that are the console or
// redirected, and a record of every change to the display with its time.
#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pc/Pc.h"
#include "platform/pc/PcHost.h"
#include "simulation/ScreenRecord.h"
#include "simulation/SimulatedFiles.h"
#include "simulation/VirtualClock.h"

namespace oxu::simulation {

using platform::BiosKey;
using platform::DeviceInfo;
using platform::DisplayChange;
using platform::DisplayChangeKind;
using platform::DisplaySetup;
using platform::DosError;
using platform::DosTime;
using platform::DosVersion;
using platform::FileFault;
using platform::FileHandle;
using platform::LowestLayerFault;
using platform::OpenResult;
using platform::ReadResult;
using platform::ShareMode;
using platform::standardInput;
using platform::StdHandle;

// Thrown when a run waits past the configured time limit or for a key that no script
// will ever type: the test that set it up is wrong or the program hangs.
class SimulationExhausted : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct SimulatedPcConfig {
    DisplaySetup display;
    DosVersion dosVersion = platform::DosFacts{}.version;
    LowestLayerFault lowestLayerFault = LowestLayerFault::None;
    std::size_t grantedMemory = platform::DosFacts{}.grantedMemory;
    bool extendedKeyboard = true;
    bool breakChecking = true;
    ClockGrain clockGrain = ClockGrain::Hundredths;
    std::int64_t startHundredths = 0;  // time of day at the start, hundredths since midnight
    double timeLimit = 3600;           // virtual seconds before SimulationExhausted
    bool inputIsConsole = true;
    std::vector<std::uint8_t> redirectedInput;  // standard input when it is not the console
    bool outputIsConsole = true;
    std::uint8_t currentDrive = platform::DosFacts{}.currentDrive;
    std::string currentDirectory = "C:\\OXU";
};

class SimulatedPc : private platform::PcHost {
  public:
    explicit SimulatedPc(const SimulatedPcConfig& config = {});
    SimulatedPc(const SimulatedPc&) = delete;
    SimulatedPc& operator=(const SimulatedPc&) = delete;

    // The PC that the program runs on.
    platform::Pc& pc() { return pc_; }
    const platform::Pc& pc() const { return pc_; }

    // --- Scripting -----------------------------------------------------------------
    // Types a key at a virtual time (seconds since the start); keys at one time keep order.
    void typeKey(double atSeconds, BiosKey key);
    void addFile(const std::string& path, SimulatedFile file) {
        ownFiles_.addFile(path, std::move(file));
    }
    void addFile(const std::string& path, std::vector<std::uint8_t> bytes) {
        addFile(path, SimulatedFile{std::move(bytes), {}, {}});
    }
    // Makes the current directory vanish, as if another program removed it.
    void removeCurrentDirectory() { ownFiles_.removeCurrentDirectory(); }
    // Serves the file calls from other file services than the machine's own.
    void useFiles(platform::FileSystem& files) { files_ = &files; }

    // Moves the clock on to its next reading, delivering the keys typed by then.
    void advanceToNextReading();

    // --- What happened ---------------------------------------------------------------
    double now() const { return clock_.elapsed(); }
    const ScreenRecord& record() const { return record_; }
    const std::vector<std::uint8_t>& standardOutput() const { return output_; }
    std::size_t openFiles() const { return ownFiles_.openFiles(); }
    std::vector<std::string> openedPaths() const { return ownFiles_.openedPaths(); }
    std::vector<ShareMode> openedShareModes() const { return ownFiles_.openedShareModes(); }
    int keyPromptWaits() const { return keyPromptWaits_; }
    std::size_t keysLost() const { return keysLost_; }

  protected:
    // --- The host -------------------------------------------------------------------
    DosTime timeOfDay() override;
    // Straight on to the first reading at or past `until`, as a machine that sleeps until then.
    void idle(DosTime until) override;
    void takeTypedKeys() override { deliverDueKeys(); }
    void waitForKey() override;
    void discardTypedKeys() override;
    platform::FileSystem& files() override { return *files_; }
    DeviceInfo deviceInfo(StdHandle handle) override;
    ReadResult readStandardInput(std::span<std::uint8_t> into) override;
    void writeStandardOutput(std::uint8_t byte) override { output_.push_back(byte); }
    void displayChanged(const DisplayChange& change) override;

  private:
    struct ScriptedKey {
        double time;
        BiosKey key;
    };

    void deliverDueKeys();

    SimulatedPcConfig config_;
    platform::Pc pc_;
    VirtualClock clock_;
    ScreenRecord record_;
    std::vector<ScriptedKey> script_;  // in time order, not yet typed
    SimulatedFiles ownFiles_;
    platform::FileSystem* files_ = &ownFiles_;
    std::size_t inputPosition_ = 0;
    std::vector<std::uint8_t> output_;
    int keyPromptWaits_ = 0;
    std::size_t keysLost_ = 0;
};

}  // namespace oxu::simulation
