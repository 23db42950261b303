// The error that the artwork tools report to their user: one line, ready to print.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace oxu::tools {

// Text from outside (an argument, a file name) as a message shows it: each control byte
// as an escape (\n, \t, \xNN), so that the message stays one line and sends a terminal
// nothing but text.
inline std::string printable(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (b < 0x20 || b == 0x7F) {
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Its message is one printable line whatever outside text went into it.
class ToolError : public std::runtime_error {
  public:
    explicit ToolError(const std::string& message) : std::runtime_error(printable(message)) {}
};

}  // namespace oxu::tools
