// A deterministic PC for tests: any display kind and start state, a virtual clock that
// moves only while the program waits, keys typed at scripted virtual times, files held
// in memory, standard handles that are the console or redirected, and a record of
// every change to the display with its time.
#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/EmulatedPc.h"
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
using platform::EmulatedPc;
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
    DosVersion dosVersion = platform::standInDos::version;
    LowestLayerFault lowestLayerFault = LowestLayerFault::None;
    std::size_t grantedMemory = platform::standInDos::grantedMemory;
    bool extendedKeyboard = true;
    bool breakChecking = true;
    ClockGrain clockGrain = ClockGrain::Hundredths;
    std::int64_t startHundredths = 0;  // time of day at the start, hundredths since midnight
    double timeLimit = 3600;           // virtual seconds before SimulationExhausted
    bool inputIsConsole = true;
    std::vector<std::uint8_t> redirectedInput;  // standard input when it is not the console
    bool outputIsConsole = true;
    std::uint8_t currentDrive = platform::standInDos::currentDrive;
    std::string currentDirectory = "C:\\OXU";
};

class SimulatedPc : public EmulatedPc {
  public:
    explicit SimulatedPc(const SimulatedPcConfig& config = {});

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
    void useFiles(platform::DosFiles& files) { files_ = &files; }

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

    // --- Pc services the hardware model leaves to a machine --------------------------
    std::optional<BiosKey> peekKey(bool extendedFunctions) override;
    BiosKey takeKey(bool extendedFunctions) override;
    DosVersion dosVersion() override { return config_.dosVersion; }
    LowestLayerFault lowestLayerFault() override { return config_.lowestLayerFault; }
    std::size_t grantedMemory() override { return config_.grantedMemory; }
    DeviceInfo deviceInfo(StdHandle handle) override;
    DosTime timeOfDay() override;
    // Straight on to the first reading at or past `until`, as a machine that sleeps until then.
    void idle(DosTime until) override;
    std::uint8_t currentDrive() override { return config_.currentDrive; }

  protected:
    void displayChanged(const DisplayChange& change) override;
    void waitForKey() override;
    platform::DosFiles& files() override { return *files_; }
    ReadResult readStandardInput(std::span<std::uint8_t> into) override;
    bool outputIsConsole() override { return config_.outputIsConsole; }
    void writeRedirectedOutput(std::uint8_t byte) override { output_.push_back(byte); }
    void discardTypedKeys() override;

  private:
    struct ScriptedKey {
        double time;
        BiosKey key;
    };

    void deliverDueKeys();

    SimulatedPcConfig config_;
    VirtualClock clock_;
    ScreenRecord record_;
    std::vector<ScriptedKey> script_;  // in time order, not yet typed
    SimulatedFiles ownFiles_;
    platform::DosFiles* files_ = &ownFiles_;
    std::size_t inputPosition_ = 0;
    std::vector<std::uint8_t> output_;
    int keyPromptWaits_ = 0;
    std::size_t keysLost_ = 0;
};

}  // namespace oxu::simulation
