// "U+XXXX": how the tools name a Unicode character in their messages.
#pragma once

#include <cstdint>
#include <string>

namespace oxu::tools {

inline std::string codePointName(char32_t c) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (std::uint32_t v = std::uint32_t(c); v != 0 || hex.size() < 4; v >>= 4)
        hex.insert(hex.begin(), digits[v & 0xF]);
    return "U+" + hex;
}

}  // namespace oxu::tools
