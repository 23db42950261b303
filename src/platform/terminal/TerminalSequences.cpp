#include "platform/terminal/TerminalSequences.h"

namespace oxu::platform::terminal::vt {
namespace {

constexpr char hexDigits[] = "0123456789abcdef";
constexpr std::string_view stringEnd = "\x1b\\";  // ST

std::string hex2(std::uint8_t v) {
    return {hexDigits[v >> 4], hexDigits[v & 15]};
}

}  // namespace

std::string paletteSet(int index, Rgb colour) {
    return "\x1b]4;" + std::to_string(index) + ";rgb:" + hex2(colour.red) + "/" +
           hex2(colour.green) + "/" + hex2(colour.blue) + "\a";
}

std::string paletteSetReported(int index, std::string_view colour) {
    return "\x1b]4;" + std::to_string(index) + ";" + std::string(colour) + std::string(stringEnd);
}

std::string paletteQuery(int index) {
    return paletteSetReported(index, "?");
}

std::string paletteReset(int index) {
    return "\x1b]104;" + std::to_string(index) + std::string(stringEnd);
}

std::string linuxPaletteSet(int index, Rgb colour) {
    return std::string("\x1b]P") + hexDigits[index & 15] + hex2(colour.red) + hex2(colour.green) +
           hex2(colour.blue);
}

std::string repeat(int count) {
    return "\x1b[" + std::to_string(count) + "b";
}

}  // namespace oxu::platform::terminal::vt
