#include "frame/FatalErrorReport.h"

#include <cstdio>
#include <string>

#include "frame/MessageTable.h"

namespace oxu::frame {
namespace {

std::string hex4(std::uint16_t value) {
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04X", unsigned(value));
    return digits;
}

// The busy delay before the prompt's key wait.
void shortDelay() {
    volatile int steps = 200 * 1000;
    while (steps > 0)
        steps = steps - 1;
}

}  // namespace

void FatalErrorReport::write(std::string_view text) {
    for (const char c : text)
        dos_.writeCharacter(std::uint8_t(c));
}

void FatalErrorReport::lineEnd() {
    dos_.writeCharacter('\r');
    dos_.writeCharacter('\n');
    screen_.followReportLineEnd();
}

void FatalErrorReport::writeReport(const fatal::FatalError& error) {
    const fatal::ErrorNumber number = error.number();
    if (number.isLowestLayerFailure()) {
        // The lowest layer's texts carry their own line ends.
        write(messageText(messages::runTimeError));
        write(messageText(number));
        return;
    }
    lineEnd();
    write(messageText(number));
    if (!number.isStartUpFailure()) {
        if (number.reportHasIn()) write(messageText(messages::in));
        write(messageText(messages::module));
        write(moduleName);
        write(messageText(messages::atAddress));
        const fatal::FailingPlace place = error.place().value_or(fatal::FailingPlace{});
        write(hex4(place.segment) + ":" + hex4(place.offset));
    }
    lineEnd();
}

void FatalErrorReport::keyPrompt() {
    lineEnd();
    write(messageText(messages::keyPrompt));
    shortDelay();
    dos_.flushAndReadKey();
    lineEnd();
}

}  // namespace oxu::frame
