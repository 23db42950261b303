#include "console/Keyboard.h"

#include <array>

#include "console/ExtendedKeys.h"
#include "fatal/FatalError.h"

namespace oxu::console {

void Keyboard::startUp() {
    extendedLayout_ = bios_.extendedKeyboard();
}

void Keyboard::switchBreakCheckingOff() {
    savedBreakChecking_ = process_.extendedBreakChecking();
    breakSaved_ = true;
    process_.setExtendedBreakChecking(false);
}

void Keyboard::end() {
    if (breakSaved_) process_.setExtendedBreakChecking(savedBreakChecking_);
}

std::string Keyboard::pollKey() {
    return inputIsConsole_ ? pollConsole() : pollRedirectedInput();
}

std::string Keyboard::pollConsole() {
    for (;;) {
        if (!bios_.peekKey(extendedLayout_)) return {};
        const platform::BiosKey key = bios_.takeKey(extendedLayout_);
        std::uint8_t character = key.character;
        if (character == 0 && key.scanCode == 0) continue;  // the break key: look once more
        if (extendedLayout_ && (character == 0xE0 || character == 0xF0)) character = 0;
        if (character == 0xFD) return {};
        if (character != 0) return std::string(1, char(character));
        if (!isKnownExtendedKey(key.scanCode)) return {};
        return std::string{'\0', char(key.scanCode)};
    }
}

// One byte, waiting for it; every byte comes back as itself, FEh included: an extended
// key reaches the caller as two bytes, so no byte value is kept back as a marker.
std::string Keyboard::pollRedirectedInput() {
    std::array<std::uint8_t, 1> byte{};
    const platform::ReadResult result = files_.read(platform::standardInput, byte);
    if (result.count == 0) fatal::endProgram();
    return std::string(1, char(byte[0]));
}

}  // namespace oxu::console
