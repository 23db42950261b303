// The extended keys (character code 0) that the key poll passes on, by scan code.
#pragma once

#include <cstdint>

namespace oxu::console {

bool isKnownExtendedKey(std::uint8_t scanCode);

}  // namespace oxu::console
