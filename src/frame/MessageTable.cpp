#include "frame/MessageTable.h"

#include <cstdint>

namespace oxu::frame {
namespace {

struct Message {
    std::uint16_t number;
    std::string_view text;
};

constexpr Message table[] = {
    {0x1005, "Illegal function call"},
    {0x100E, "Out of string space"},
    {0x1035, "File not found"},
    {0x1036, "Bad file mode"},
    {0x1039, "Device I/O error"},
    {0x1044, "Device unavailable"},
    {0x1046, "Permission denied"},
    {0x1047, "Disk not ready"},
    {0x1048, "Disk-media error"},
    {0x104B, "Path/File access error"},
    {0x104C, "Path not found"},
    {0x10FF, "Unprintable error"},
    {0x8007, "Hit any key to return to system"},
    {0x8008, " in "},
    {0x800B, "module "},
    {0x800C, " at address "},
    {0x9800, "Requires DOS 2.10 or later"},
    {0x9802, "Out of memory"},
    {0x9AFF, "\r\nrun-time error "},
    {0x9A00, "R6000\r\n- stack overflow\r\n"},
    {0x9A02, "R6002\r\n- floating point not loaded\r\n"},
    {0x9A03, "R6003\r\n- integer divide by 0\r\n"},
};

}  // namespace

std::string_view messageText(fatal::ErrorNumber number) {
    const fatal::ErrorNumber wanted = number.normalized();
    for (const Message& m : table)
        if (m.number == wanted.value) return m.text;
    return messageText(messages::unprintable);
}

}  // namespace oxu::frame
