// The DOS file services of an installed program: POSIX files, where a file that the
// current directory does not hold is looked for in the program's installed data folder
// as well. The current directory always comes first, exact name then case-blind match;
// only an open of a name in the current directory that is not found there falls back,
// and its answer stands unless the data folder has no such file either.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/PosixFiles.h"

namespace oxu::platform {

class InstalledFiles : public PosixFiles {
  public:
    // `dataDirectory`: the installed data folder; none: the current directory alone.
    explicit InstalledFiles(std::optional<std::string> dataDirectory);

    OpenResult openForReading(const std::string& path, ShareMode share) override;

  private:
    std::optional<std::string> dataDirectory_;
};

// The data folder of the program running in this process: `dataFromBinary` (a relative
// path fixed when the program was configured, e.g. "../share/oxu-intro") taken from the
// folder of the executable's own file, so a moved installation still finds its data.
// The path comes from the kernel's record of the executable, never from the command
// line or the environment. None when the executable's file cannot be found.
std::optional<std::string> installedDataDirectory();

// The data folder for an executable at the absolute path `executable`, its data
// `dataFromBinary` away from its folder (an absolute `dataFromBinary` stands as it is),
// with "." and ".." taken out as words of the path alone.
std::string dataDirectoryOf(std::string_view executable, std::string_view dataFromBinary);

}  // namespace oxu::platform
