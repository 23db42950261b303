// Loads a screen picture file: a 7-byte header naming a place in memory and a length,
// then that many bytes copied unchanged to that place.
#pragma once

#include <string_view>

#include "platform/Pc.h"

namespace oxu::console {

// Reads the file `name` from the current directory straight into display memory.
// Ends the program with a fatal error when the file cannot be loaded.
void loadPicture(platform::Pc& pc, std::string_view name);

}  // namespace oxu::console
