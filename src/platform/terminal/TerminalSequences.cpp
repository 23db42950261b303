#include "platform/terminal/TerminalSequences.h"

namespace oxu::platform::terminal::vt {
namespace {

constexpr char hexDigits[] = "0123456789abcdef";
constexpr std::string_view stringEnd = "\x1b\\";  // ST

void appendHex2(std::string& s, std::uint8_t v) {
    s += hexDigits[v >> 4];
    s += hexDigits[v & 15];
}

// "ESC ] n ; index" of an operating system command.
std::string osc(const char* command, int index) {
    std::string s = "\x1b]";
    s += command;
    s += ';';
    s += std::to_string(index);
    return s;
}

}  // namespace

std::string colourText(Rgb colour) {
    std::string s = "rgb:";
    appendHex2(s, colour.red);
    s += '/';
    appendHex2(s, colour.green);
    s += '/';
    appendHex2(s, colour.blue);
    return s;
}

std::string paletteSet(int index, Rgb colour) {
    std::string s = osc("4", index);
    s += ';';
    s += colourText(colour);
    s += '\a';
    return s;
}

std::string paletteSetReported(int index, std::string_view colour) {
    std::string s = osc("4", index);
    s += ';';
    s += colour;
    s += stringEnd;
    return s;
}

std::string paletteQuery(int index) {
    return paletteSetReported(index, "?");
}

std::string paletteReset(int index) {
    std::string s = osc("104", index);
    s += stringEnd;
    return s;
}

std::string linuxPaletteSet(int index, Rgb colour) {
    std::string s = "\x1b]P";
    s += hexDigits[index & 15];
    appendHex2(s, colour.red);
    appendHex2(s, colour.green);
    appendHex2(s, colour.blue);
    return s;
}

std::string cursorToRow(int row) {
    std::string s = "\x1b[";
    s += std::to_string(row);
    s += ";1H";
    return s;
}

std::string windowResize(int columns, int rows) {
    std::string s = "\x1b[8;";
    s += std::to_string(rows);
    s += ';';
    s += std::to_string(columns);
    s += 't';
    return s;
}

std::string repeat(int count) {
    std::string s = "\x1b[";
    s += std::to_string(count);
    s += 'b';
    return s;
}

}  // namespace oxu::platform::terminal::vt
