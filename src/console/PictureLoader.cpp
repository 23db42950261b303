#include "console/PictureLoader.h"

#include <array>
#include <string>

#include "fatal/FatalError.h"

namespace oxu::console {
namespace {

[[noreturn]] void failOpen(const platform::FileFault& fault);

}  // namespace

void loadPicture(platform::Pc& pc, std::string_view name) {
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    const std::string path = pc.joinPath(pc.currentDirectory(pc.currentDrive()), upper);
    const platform::ShareMode share = pc.dosVersion().major >= 3
                                          ? platform::ShareMode::DenyWrite
                                          : platform::ShareMode::Compatibility;
    const platform::OpenResult opened = pc.openForReading(path, share);
    if (!opened.handle) failOpen(opened.fault);
    const platform::FileHandle file = *opened.handle;

    std::array<std::uint8_t, 7> header{};
    const platform::ReadResult headerRead = pc.read(file, header);
    if (headerRead.fault.failed() || headerRead.count < header.size()) {
        pc.close(file);
        fatal::raiseFatalError(fatal::errors::badFileMode);
    }
    const platform::FarAddress target{std::uint16_t(header[1] | header[2] << 8),
                                      std::uint16_t(header[3] | header[4] << 8)};
    const std::uint16_t length = std::uint16_t(header[5] | header[6] << 8);
    if (length > 0) {
        const platform::ReadResult data = pc.readIntoMemory(file, target, length);
        if (data.fault.failed() || data.count < length) {
            pc.close(file);
            fatal::raiseFatalError(fatal::errors::badFileMode);
        }
    }
    pc.close(file);
}

namespace {

void failOpen(const platform::FileFault& fault) {
    using platform::DosError;
    switch (fault.error) {
        case DosError::PathNotFound:
            fatal::raiseFatalError(fatal::errors::pathNotFound);
        case DosError::SharingViolation:
        case DosError::LockViolation:
            fatal::raiseFatalError(fatal::errors::permissionDenied);
        case DosError::AccessDenied:
            fatal::raiseFatalError(fatal::errors::pathFileAccessError);
        default:
            fatal::raiseFatalError(fatal::errors::fileNotFound);
    }
}

}  // namespace

}  // namespace oxu::console
