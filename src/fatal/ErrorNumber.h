// The 16-bit number of a run-time error: a class in the high byte, a code in the low.
#pragma once

#include <cstdint>

namespace oxu::fatal {

struct ErrorNumber {
    std::uint16_t value = 0;

    // A plain code (class 0) counts as a failure of a console operation (class 10h).
    constexpr ErrorNumber normalized() const {
        return (value >> 8) == 0 ? ErrorNumber{std::uint16_t(0x1000 | value)} : *this;
    }
    constexpr std::uint8_t errorClass() const { return std::uint8_t(value >> 8); }
    constexpr std::uint8_t code() const { return std::uint8_t(value & 0xFF); }

    // The classes by which the report and the end go.
    // From 9400h on the report leaves out " in " (the program raises none of 94h-97h).
    static constexpr std::uint16_t firstWithoutIn = 0x9400;
    // From 9800h on (classes 98h and 9Ah): a failure of the start-up, before the screen
    // was used: no place in the report, no key prompt, no screen step at the end.
    static constexpr std::uint16_t firstStartUp = 0x9800;
    // Class 9Ah: a failure of the lowest start-up layer, whose texts carry their own line
    // ends and whose exit code is 255.
    static constexpr std::uint8_t lowestLayerClass = 0x9A;

    constexpr bool reportHasIn() const { return value < firstWithoutIn; }
    constexpr bool isStartUpFailure() const { return value >= firstStartUp; }
    constexpr bool isLowestLayerFailure() const { return errorClass() == lowestLayerClass; }
    friend constexpr bool operator==(ErrorNumber, ErrorNumber) = default;
};

namespace errors {
constexpr ErrorNumber illegalFunctionCall{5};
constexpr ErrorNumber outOfStringSpace{14};
constexpr ErrorNumber fileNotFound{53};
constexpr ErrorNumber badFileMode{54};
constexpr ErrorNumber deviceIoError{57};
constexpr ErrorNumber deviceUnavailable{68};
constexpr ErrorNumber permissionDenied{70};
constexpr ErrorNumber diskNotReady{71};
constexpr ErrorNumber diskMediaError{72};
constexpr ErrorNumber pathFileAccessError{75};
constexpr ErrorNumber pathNotFound{76};
constexpr ErrorNumber requiresNewerDos{0x9800};
constexpr ErrorNumber outOfMemory{0x9802};
constexpr ErrorNumber stackOverflow{0x9A00};
constexpr ErrorNumber floatingPointNotLoaded{0x9A02};
constexpr ErrorNumber integerDivideByZero{0x9A03};
}  // namespace errors

}  // namespace oxu::fatal
