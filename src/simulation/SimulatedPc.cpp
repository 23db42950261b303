#include "simulation/SimulatedPc.h"

#include <algorithm>

namespace oxu::simulation {
namespace {

using platform::Pc;

std::vector<std::uint8_t> snapshotDisplayMemory(const Pc& pc) {
    std::vector<std::uint8_t> memory(Pc::displayMemorySize);
    for (std::uint32_t i = 0; i < memory.size(); ++i)
        memory[i] = pc.displayByte(Pc::displayMemoryStart + i);
    return memory;
}

platform::PcSetup setupOf(const SimulatedPcConfig& config) {
    platform::PcSetup setup;
    setup.display = config.display;
    setup.dos = {config.dosVersion, config.lowestLayerFault, config.grantedMemory,
                 config.currentDrive, config.breakChecking};
    setup.extendedKeyboard = config.extendedKeyboard;
    return setup;
}

}  // namespace

SimulatedPc::SimulatedPc(const SimulatedPcConfig& config)
    : config_(config),
      pc_(setupOf(config), *this),
      clock_(config.clockGrain, config.startHundredths),
      record_(snapshotDisplayMemory(pc_)),
      ownFiles_(config.currentDirectory) {}

void SimulatedPc::typeKey(double atSeconds, BiosKey key) {
    const auto at = std::upper_bound(script_.begin(), script_.end(), atSeconds,
                                     [](double t, const ScriptedKey& k) { return t < k.time; });
    script_.insert(at, {atSeconds, key});
    deliverDueKeys();
}

void SimulatedPc::deliverDueKeys() {
    while (!script_.empty() && script_.front().time <= clock_.elapsed()) {
        if (!pc_.pushKey(script_.front().key)) ++keysLost_;
        script_.erase(script_.begin());
    }
}

void SimulatedPc::advanceToNextReading() {
    clock_.advance();
    if (clock_.elapsed() > config_.timeLimit)
        throw SimulationExhausted("the run went past its virtual time limit");
    deliverDueKeys();
}

void SimulatedPc::waitForKey() {
    if (script_.empty()) throw SimulationExhausted("waiting for a key that nobody types");
    while (pc_.keysWaiting() == 0)
        advanceToNextReading();
}

DeviceInfo SimulatedPc::deviceInfo(StdHandle handle) {
    const bool console =
        handle == StdHandle::Input ? config_.inputIsConsole : config_.outputIsConsole;
    if (console) return {true, true, true};
    return {false, false, false};  // a file
}

DosTime SimulatedPc::timeOfDay() {
    return clock_.timeOfDay();
}

void SimulatedPc::idle(DosTime until) {
    const std::int64_t start = clock_.elapsedHundredths();
    const std::int32_t distance = platform::hundredthsUntil(timeOfDay(), until);
    do {
        advanceToNextReading();
    } while (clock_.elapsedHundredths() - start < distance);
}

ReadResult SimulatedPc::readStandardInput(std::span<std::uint8_t> into) {
    if (config_.inputIsConsole) return {0, {DosError::InvalidHandle, {}}};
    std::size_t n = 0;
    while (n < into.size() && inputPosition_ < config_.redirectedInput.size())
        into[n++] = config_.redirectedInput[inputPosition_++];
    return {n, {}};
}

void SimulatedPc::discardTypedKeys() {
    ++keyPromptWaits_;
    deliverDueKeys();
}

void SimulatedPc::displayChanged(const DisplayChange& change) {
    ScreenEvent e;
    e.time = clock_.elapsed();
    e.kind = change.kind;
    e.reg = change.reg;
    e.palette = platform::withBorder(pc_.paletteRegisters(), pc_.border());
    e.border = pc_.border();
    e.cursor = pc_.hardwareCursor();
    e.shape = pc_.cursorShape();
    e.page = pc_.activePage();
    e.mode = pc_.mode();
    if (change.kind == DisplayChangeKind::Memory) {
        e.linear = change.linear;
        e.bytes.resize(change.size);
        for (std::uint32_t i = 0; i < change.size; ++i)
            e.bytes[i] = pc_.displayByte(change.linear + i);
    } else if (change.kind == DisplayChangeKind::Mode) {
        // A mode set rewrites all display memory: record it as one memory change too.
        e.linear = Pc::displayMemoryStart;
        e.bytes = snapshotDisplayMemory(pc_);
        ScreenEvent memory = e;
        memory.kind = DisplayChangeKind::Memory;
        record_.add(std::move(e));
        record_.add(std::move(memory));
        return;
    }
    record_.add(std::move(e));
}

}  // namespace oxu::simulation
