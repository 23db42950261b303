#include "frame/MessageTable.h"

#include <cstdint>

namespace oxu::frame {
namespace {

struct Message {
    fatal::ErrorNumber number;  // as the report looks it up: normalized
    std::string_view text;
};

using namespace fatal::errors;

constexpr Message table[] = {
    {illegalFunctionCall.normalized(), "Illegal function call"},
    {outOfStringSpace.normalized(), "Out of string space"},
    {fileNotFound.normalized(), "File not found"},
    {badFileMode.normalized(), "Bad file mode"},
    {deviceIoError.normalized(), "Device I/O error"},
    {deviceUnavailable.normalized(), "Device unavailable"},
    {permissionDenied.normalized(), "Permission denied"},
    {diskNotReady.normalized(), "Disk not ready"},
    {diskMediaError.normalized(), "Disk-media error"},
    {pathFileAccessError.normalized(), "Path/File access error"},
    {pathNotFound.normalized(), "Path not found"},
    {messages::unprintable, "Unprintable error"},
    {messages::keyPrompt, "Hit any key to return to system"},
    {messages::in, " in "},
    {messages::module, "module "},
    {messages::atAddress, " at address "},
    {requiresNewerDos, "Requires DOS 2.10 or later"},
    {outOfMemory, "Out of memory"},
    {messages::runTimeError, "\r\nrun-time error "},
    {stackOverflow, "R6000\r\n- stack overflow\r\n"},
    {floatingPointNotLoaded, "R6002\r\n- floating point not loaded\r\n"},
    {integerDivideByZero, "R6003\r\n- integer divide by 0\r\n"},
};

}  // namespace

std::string_view messageText(fatal::ErrorNumber number) {
    const fatal::ErrorNumber wanted = number.normalized();
    for (const Message& m : table)
        if (m.number == wanted) return m.text;
    return messageText(messages::unprintable);
}

}  // namespace oxu::frame
