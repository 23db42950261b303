// The BIOS keyboard service as the key poll calls it.
#pragma once

#include <optional>

#include "platform/pc/PcTypes.h"

namespace oxu::platform {

class BiosKeyboard {
  public:
    virtual ~BiosKeyboard() = default;

    // Whether the BIOS keyboard flags report an extended (101/102-key) keyboard.
    virtual bool extendedKeyboard() = 0;
    // The key waiting in the buffer, if any, left in place.
    virtual std::optional<BiosKey> peekKey(bool extendedFunctions) = 0;
    // Takes the next key from the buffer; waits for one when it is empty.
    virtual BiosKey takeKey(bool extendedFunctions) = 0;
};

}  // namespace oxu::platform
