#include "platform/InstalledFiles.h"

#include <system_error>
#include <utility>

#ifndef OXU_DATA_FROM_BINARY
#error "OXU_DATA_FROM_BINARY: the data folder relative to the executable's, set by the build"
#endif

namespace oxu::platform {
namespace {

// The faults that mean the data folder holds no such file: the current directory's
// answer then stands, so a missing installation changes no report.
bool notThere(const FileFault& fault) {
    return !fault.critical &&
           (fault.error == DosError::FileNotFound || fault.error == DosError::PathNotFound);
}

}  // namespace

InstalledFiles::InstalledFiles(std::optional<std::string> dataDirectory)
    : dataDirectory_(std::move(dataDirectory)) {}

OpenResult InstalledFiles::openForReading(const std::string& path, ShareMode share) {
    const OpenResult here = PosixFiles::openForReading(path, share);
    if (here.handle || !dataDirectory_ || here.fault.critical ||
        here.fault.error != DosError::FileNotFound)
        return here;
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (path != joinPath(currentDirectory(), name)) return here;  // not the current directory's
    const OpenResult installed = PosixFiles::openForReading(joinPath(*dataDirectory_, name), share);
    return installed.handle || !notThere(installed.fault) ? installed : here;
}

std::string dataDirectoryOf(const std::filesystem::path& executable,
                            const std::filesystem::path& dataFromBinary) {
    return (executable.parent_path() / dataFromBinary).lexically_normal().string();
}

std::optional<std::string> installedDataDirectory() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !self.is_absolute()) return std::nullopt;
    return dataDirectoryOf(self, OXU_DATA_FROM_BINARY);
}

}  // namespace oxu::platform
