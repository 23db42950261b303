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

struct SimulatedFile {
    std::vector<std::uint8_t> bytes;
    FileFault openFault;  // returned by the open instead of a handle
    FileFault readFault;  // returned by every read of it that starts at or after readFaultFrom
    std::size_t readFaultFrom = 0;
};

struct SimulatedPcConfig {
    DisplaySetup display;
    DosVersion dosVersion{5, 0};
    LowestLayerFault lowestLayerFault = LowestLayerFault::None;
    std::size_t grantedMemory = 640 * 1024;
    bool extendedKeyboard = true;
    bool breakChecking = true;
    ClockGrain clockGrain = ClockGrain::Hundredths;
    std::int64_t startHundredths = 0;  // time of day at the start, hundredths since midnight
    double timeLimit = 3600;           // virtual seconds before SimulationExhausted
    bool inputIsConsole = true;
    std::vector<std::uint8_t> redirectedInput;  // standard input when it is not the console
    bool outputIsConsole = true;
    std::uint8_t currentDrive = 2;  // C:
    std::string currentDirectory = "C:\\OXU";
};

class SimulatedPc : public EmulatedPc {
  public:
    explicit SimulatedPc(const SimulatedPcConfig& config = {});

    // --- Scripting -----------------------------------------------------------------
    // Types a key at a virtual time (seconds since the start); keys at one time keep order.
    void typeKey(double atSeconds, BiosKey key);
    void addFile(const std::string& path, SimulatedFile file);
    void addFile(const std::string& path, std::vector<std::uint8_t> bytes) {
        addFile(path, SimulatedFile{std::move(bytes), {}, {}});
    }
    void addDirectory(const std::string& path) { directories_.insert(path); }
    // Makes the current directory vanish, as if another program removed it.
    void removeCurrentDirectory() { currentDirectoryGone_ = true; }

    // --- What happened ---------------------------------------------------------------
    double now() const { return clock_.elapsed(); }
    const ScreenRecord& record() const { return record_; }
    const std::vector<std::uint8_t>& standardOutput() const { return output_; }
    std::size_t openFiles() const { return open_.size(); }
    std::vector<std::string> openedPaths() const { return openedPaths_; }
    std::vector<ShareMode> openedShareModes() const { return openedShareModes_; }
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
    void idle() override;
    std::uint8_t currentDrive() override { return config_.currentDrive; }
    std::string currentDirectory(std::uint8_t drive) override;
    std::string joinPath(const std::string& directory, const std::string& name) override;
    OpenResult openForReading(const std::string& path, ShareMode share) override;
    ReadResult read(FileHandle handle, std::span<std::uint8_t> into) override;
    void close(FileHandle handle) override;
    void closeAllFiles() override;
    void writeCharacter(std::uint8_t byte) override;
    std::uint8_t flushAndReadKey() override;

  protected:
    void displayChanged(const DisplayChange& change) override;
    void waitForKey() override;

  private:
    struct OpenFile {
        std::string path;
        std::size_t position = 0;
    };
    struct ScriptedKey {
        double time;
        BiosKey key;
    };

    void advanceClock();
    void deliverDueKeys();

    SimulatedPcConfig config_;
    VirtualClock clock_;
    ScreenRecord record_;
    std::vector<ScriptedKey> script_;  // in time order, not yet typed
    std::map<std::string, SimulatedFile> files_;
    std::set<std::string> directories_;
    bool currentDirectoryGone_ = false;
    std::map<std::uint16_t, OpenFile> open_;
    std::uint16_t nextHandle_ = 5;
    std::size_t inputPosition_ = 0;
    std::vector<std::uint8_t> output_;
    std::vector<std::string> openedPaths_;
    std::vector<ShareMode> openedShareModes_;
    int keyPromptWaits_ = 0;
    std::size_t keysLost_ = 0;
};

}  // namespace oxu::simulation
