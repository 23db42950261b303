// The texts of the fatal error report, the key prompt and the start-up failures.
#pragma once

#include <string_view>

#include "fatal/ErrorNumber.h"

namespace oxu::frame {

// The text of a number; a number the table does not hold gets "Unprintable error".
std::string_view messageText(fatal::ErrorNumber number);

namespace messages {
constexpr fatal::ErrorNumber unprintable{0x10FF};
constexpr fatal::ErrorNumber keyPrompt{0x8007};
constexpr fatal::ErrorNumber in{0x8008};
constexpr fatal::ErrorNumber module{0x800B};
constexpr fatal::ErrorNumber atAddress{0x800C};
constexpr fatal::ErrorNumber runTimeError{0x9AFF};
}  // namespace messages

// The name under which the program's code is known, as the report prints it.
constexpr std::string_view moduleName = "OXUINTRO";

}  // namespace oxu::frame
