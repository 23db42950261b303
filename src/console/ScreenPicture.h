// The picture file format: a 7-byte header (marker, segment, offset, length; numbers
// little-endian), then `length` bytes that go unchanged to segment:offset on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/pc/PcTypes.h"

namespace oxu::console {

inline constexpr std::size_t pictureHeaderSize = 7;
// What files of this format carry in their first byte; the loader does not look at it.
inline constexpr std::uint8_t pictureMarker = 0xFD;

struct PictureHeader {
    std::uint8_t marker = pictureMarker;
    platform::FarAddress target;
    std::uint16_t length = 0;
};

constexpr PictureHeader decodePictureHeader(std::span<const std::uint8_t, pictureHeaderSize> b) {
    return {b[0],
            {std::uint16_t(b[1] | b[2] << 8), std::uint16_t(b[3] | b[4] << 8)},
            std::uint16_t(b[5] | b[6] << 8)};
}

constexpr std::array<std::uint8_t, pictureHeaderSize> encodePictureHeader(const PictureHeader& h) {
    return {h.marker,
            std::uint8_t(h.target.segment & 0xFF),
            std::uint8_t(h.target.segment >> 8),
            std::uint8_t(h.target.offset & 0xFF),
            std::uint8_t(h.target.offset >> 8),
            std::uint8_t(h.length & 0xFF),
            std::uint8_t(h.length >> 8)};
}

}  // namespace oxu::console
