#include "simulation/SimulatedPc.h"

#include <algorithm>

namespace oxu::simulation {
namespace {

std::vector<std::uint8_t> snapshotDisplayMemory(const EmulatedPc& pc) {
    std::vector<std::uint8_t> memory(EmulatedPc::displayMemorySize);
    for (std::uint32_t i = 0; i < memory.size(); ++i)
        memory[i] = pc.displayByte(EmulatedPc::displayMemoryStart + i);
    return memory;
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

SimulatedPc::SimulatedPc(const SimulatedPcConfig& config)
    : EmulatedPc(config.display),
      config_(config),
      clock_(config.clockGrain, config.startHundredths),
      record_(snapshotDisplayMemory(*this)) {
    setExtendedKeyboard(config.extendedKeyboard);
    setExtendedBreakChecking(config.breakChecking);
    directories_.insert(config.currentDirectory);
}

void SimulatedPc::typeKey(double atSeconds, BiosKey key) {
    const auto at = std::upper_bound(script_.begin(), script_.end(), atSeconds,
                                     [](double t, const ScriptedKey& k) { return t < k.time; });
    script_.insert(at, {atSeconds, key});
    deliverDueKeys();
}

void SimulatedPc::deliverDueKeys() {
    while (!script_.empty() && script_.front().time <= clock_.elapsed()) {
        if (!pushKey(script_.front().key)) ++keysLost_;
        script_.erase(script_.begin());
    }
}

void SimulatedPc::advanceClock() {
    clock_.advance();
    if (clock_.elapsed() > config_.timeLimit)
        throw SimulationExhausted("the run went past its virtual time limit");
    deliverDueKeys();
}

std::optional<BiosKey> SimulatedPc::peekKey(bool extendedFunctions) {
    deliverDueKeys();
    return EmulatedPc::peekKey(extendedFunctions);
}

BiosKey SimulatedPc::takeKey(bool extendedFunctions) {
    deliverDueKeys();
    return EmulatedPc::takeKey(extendedFunctions);
}

void SimulatedPc::waitForKey() {
    if (script_.empty()) throw SimulationExhausted("waiting for a key that nobody types");
    while (keysWaiting() == 0)
        advanceClock();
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

void SimulatedPc::idle() {
    advanceClock();
}

std::string SimulatedPc::currentDirectory(std::uint8_t) {
    return config_.currentDirectory;
}

std::string SimulatedPc::joinPath(const std::string& directory, const std::string& name) {
    return directory + "\\" + name;
}

OpenResult SimulatedPc::openForReading(const std::string& path, ShareMode share) {
    openedPaths_.push_back(path);
    openedShareModes_.push_back(share);
    const auto file = files_.find(path);
    if (file == files_.end()) {
        const bool pathExists = !currentDirectoryGone_ && directories_.count(directoryOf(path));
        return {std::nullopt, {pathExists ? DosError::FileNotFound : DosError::PathNotFound, {}}};
    }
    if (file->second.openFault.failed()) return {std::nullopt, file->second.openFault};
    const std::uint16_t handle = nextHandle_++;
    open_[handle] = {path, 0};
    return {FileHandle{handle}, {}};
}

ReadResult SimulatedPc::read(FileHandle handle, std::span<std::uint8_t> into) {
    if (handle == standardInput && !config_.inputIsConsole) {
        std::size_t n = 0;
        while (n < into.size() && inputPosition_ < config_.redirectedInput.size())
            into[n++] = config_.redirectedInput[inputPosition_++];
        return {n, {}};
    }
    const auto it = open_.find(handle.value);
    if (it == open_.end()) return {0, {DosError::InvalidHandle, {}}};
    const SimulatedFile& file = files_.at(it->second.path);
    if (file.readFault.failed() && it->second.position >= file.readFaultFrom)
        return {0, file.readFault};
    const std::size_t n =
        std::min(into.size(), file.bytes.size() - std::min(file.bytes.size(), it->second.position));
    std::copy_n(file.bytes.begin() + std::ptrdiff_t(it->second.position), n, into.begin());
    it->second.position += n;
    return {n, {}};
}

void SimulatedPc::close(FileHandle handle) {
    open_.erase(handle.value);
}

void SimulatedPc::closeAllFiles() {
    open_.clear();
}

void SimulatedPc::addFile(const std::string& path, SimulatedFile file) {
    files_[path] = std::move(file);
    directories_.insert(directoryOf(path));
}

void SimulatedPc::writeCharacter(std::uint8_t byte) {
    if (config_.outputIsConsole) {
        teletype(byte);
    } else {
        output_.push_back(byte);
    }
}

std::uint8_t SimulatedPc::flushAndReadKey() {
    ++keyPromptWaits_;
    deliverDueKeys();
    clearKeyboardBuffer();
    if (script_.empty())
        throw SimulationExhausted("the key prompt waits for a key that nobody types");
    while (keysWaiting() == 0)
        advanceClock();
    return EmulatedPc::takeKey(extendedKeyboard()).character;
}

void SimulatedPc::displayChanged(const DisplayChange& change) {
    ScreenEvent e;
    e.time = clock_.elapsed();
    e.kind = change.kind;
    e.reg = change.reg;
    for (std::uint8_t r = 0; r < 16; ++r)
        e.palette[r] = paletteRegister(r);
    e.palette[16] = border();
    e.border = border();
    e.cursor = hardwareCursor();
    e.shape = cursorShape();
    e.page = activePage();
    e.mode = mode();
    if (change.kind == DisplayChangeKind::Memory) {
        e.linear = change.linear;
        e.bytes.resize(change.size);
        for (std::uint32_t i = 0; i < change.size; ++i)
            e.bytes[i] = displayByte(change.linear + i);
    } else if (change.kind == DisplayChangeKind::Mode) {
        // A mode set rewrites all display memory: record it as one memory change too.
        e.linear = displayMemoryStart;
        e.bytes.resize(displayMemorySize);
        for (std::uint32_t i = 0; i < displayMemorySize; ++i)
            e.bytes[i] = displayByte(displayMemoryStart + i);
        ScreenEvent memory = e;
        memory.kind = DisplayChangeKind::Memory;
        record_.add(std::move(e));
        record_.add(std::move(memory));
        return;
    }
    record_.add(std::move(e));
}

}  // namespace oxu::simulation
