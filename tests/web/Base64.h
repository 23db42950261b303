// Base64 of bytes, and back (characters outside the alphabet are passed over), for the
// browsers' protocols.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace oxu::webtest {

inline constexpr std::string_view base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline std::string encodeBase64(const std::string& bytes) {
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : bytes) {
        bits = bits << 8 | std::uint8_t(c);
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += base64Alphabet[(bits >> count) & 63];
        }
    }
    if (count > 0) out += base64Alphabet[(bits << (6 - count)) & 63];
    while (out.size() % 4 != 0)
        out += '=';
    return out;
}

inline std::string decodeBase64(const std::string& text) {
    std::array<int, 256> value;
    value.fill(-1);
    for (std::size_t i = 0; i < base64Alphabet.size(); ++i)
        value[std::uint8_t(base64Alphabet[i])] = int(i);
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const int v = value[std::uint8_t(c)];
        if (v < 0) continue;
        bits = bits << 6 | std::uint32_t(v);
        if ((count += 6) >= 8) {
            count -= 8;
            bytes += char(std::uint8_t(bits >> count));
        }
    }
    return bytes;
}

}  // namespace oxu::webtest
