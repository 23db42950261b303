#include "platform/terminal/TerminalSequences.h"

#include <charconv>

namespace oxu::platform::terminal::vt {
namespace {

constexpr char hexDigits[] = "0123456789abcdef";
constexpr std::string_view stringEnd = "\x1b\\";  // ST
constexpr std::string_view csi = "\x1b[";

void appendNumber(std::string& s, int n) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    s.append(digits, end);
}

std::size_t digitCount(int n) {
    std::size_t digits = 1;
    for (; n >= 10; n /= 10)
        ++digits;
    return digits;
}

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

void appendColourText(std::string& s, Rgb colour) {
    s += "rgb:";
    appendHex2(s, colour.red);
    s += '/';
    appendHex2(s, colour.green);
    s += '/';
    appendHex2(s, colour.blue);
}

}  // namespace

std::string colourText(Rgb colour) {
    std::string s;
    appendColourText(s, colour);
    return s;
}

void appendPaletteSet(std::string& out, int index, Rgb colour) {
    out += "\x1b]4;";
    appendNumber(out, index);
    out += ';';
    appendColourText(out, colour);
    out += '\a';
}

std::string paletteSet(int index, Rgb colour) {
    std::string s;
    appendPaletteSet(s, index, colour);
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

void appendLinuxPaletteSet(std::string& out, int index, Rgb colour) {
    out += "\x1b]P";
    out += hexDigits[index & 15];
    appendHex2(out, colour.red);
    appendHex2(out, colour.green);
    appendHex2(out, colour.blue);
}

std::string linuxPaletteSet(int index, Rgb colour) {
    std::string s;
    appendLinuxPaletteSet(s, index, colour);
    return s;
}

std::size_t countedLength(int count) {
    return csi.size() + (count > 1 ? digitCount(count) : 0) + 1;
}

void appendCounted(std::string& out, char final, int count) {
    out += csi;
    if (count > 1) appendNumber(out, count);
    out += final;
}

std::size_t cursorToLength(int row, int column) {
    return csi.size() + (row != 0 || column != 0 ? digitCount(row + 1) : 0) +
           (column != 0 ? 1 + digitCount(column + 1) : 0) + 1;
}

void appendCursorTo(std::string& out, int row, int column) {
    out += csi;
    if (row != 0 || column != 0) appendNumber(out, row + 1);
    if (column != 0) {
        out += ';';
        appendNumber(out, column + 1);
    }
    out += 'H';
}

std::size_t columnToLength(int column) {
    return csi.size() + digitCount(column + 1) + 1;
}

void appendColumnTo(std::string& out, int column) {
    out += csi;
    appendNumber(out, column + 1);
    out += 'G';
}

void appendRepeat(std::string& out, int count) {
    out += csi;
    appendNumber(out, count);
    out += 'b';
}

void appendSgr(std::string& out, std::string_view parameters) {
    out += csi;
    out += parameters;
    out += 'm';
}

void sgr::add(std::string& parameters, int code) {
    if (!parameters.empty()) parameters += ';';
    appendNumber(parameters, code);
}

void sgr::addDefaultColour(std::string& parameters, bool background) {
    add(parameters, background ? 49 : 39);
}

void sgr::addIndexedColour(std::string& parameters, int index, bool background) {
    if (index < 8) {
        add(parameters, index + (background ? 40 : 30));
    } else if (index < 16) {
        add(parameters, index - 8 + (background ? 100 : 90));
    } else {
        add(parameters, background ? 48 : 38);
        add(parameters, 5);
        add(parameters, index);
    }
}

void sgr::addRgbColour(std::string& parameters, Rgb colour, bool background) {
    add(parameters, background ? 48 : 38);
    add(parameters, 2);
    add(parameters, colour.red);
    add(parameters, colour.green);
    add(parameters, colour.blue);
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
    std::string s;
    appendRepeat(s, count);
    return s;
}

}  // namespace oxu::platform::terminal::vt
