// Loads a screen picture file: a 7-byte header naming a place in memory and a length,
// then that many bytes copied unchanged to that place.
#pragma once

#include <string_view>

#include "platform/pc/DosFiles.h"
#include "platform/pc/PcTypes.h"
#include "platform/pc/VideoBios.h"

namespace oxu::console {

// Reads the file `name` from the current directory straight into display memory,
// sharing it as DOS `version` can. Ends the program with a fatal error when the file
// cannot be loaded.
void loadPicture(platform::DosFiles& files, platform::VideoBios& memory,
                 platform::DosVersion version, std::string_view name);

}  // namespace oxu::console
