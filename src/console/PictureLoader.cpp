#include "console/PictureLoader.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "console/ScreenPicture.h"
#include "fatal/FatalError.h"
#include "platform/pc/AsciiCase.h"
#include "platform/pc/TextMemory.h"

namespace oxu::console {
namespace {

using platform::CriticalError;
using platform::DosError;
using platform::FileFault;

using platform::colourTextEnd;
using platform::colourTextSegment;
using platform::colourTextStart;

fatal::ErrorNumber criticalErrorNumber(CriticalError error) {
    switch (error) {
        case CriticalError::DriveNotReady:
            return fatal::errors::diskNotReady;
        case CriticalError::UnknownMedia:
            return fatal::errors::diskMediaError;
        case CriticalError::UnknownUnit:
            return fatal::errors::deviceUnavailable;
        case CriticalError::WriteProtect:
        case CriticalError::SharingViolation:
        case CriticalError::LockViolation:
            return fatal::errors::permissionDenied;
        default:
            return fatal::errors::deviceIoError;
    }
}

fatal::ErrorNumber openErrorNumber(DosError error) {
    switch (error) {
        case DosError::PathNotFound:
            return fatal::errors::pathNotFound;
        case DosError::SharingViolation:
        case DosError::LockViolation:
            return fatal::errors::permissionDenied;
        case DosError::AccessDenied:
            return fatal::errors::pathFileAccessError;
        default:
            return fatal::errors::fileNotFound;
    }
}

// A critical error ends the run at once, as the critical-error handler does under DOS:
// an open file is left to the shutdown, which closes every file.
void raiseIfCritical(const FileFault& fault) {
    if (fault.critical) fatal::raiseFatalError(criticalErrorNumber(*fault.critical));
}

[[noreturn]] void failRead(platform::DosFiles& files, platform::FileHandle file,
                           const FileFault& fault) {
    raiseIfCritical(fault);
    files.close(file);
    fatal::raiseFatalError(fatal::errors::badFileMode);
}

// Reads `length` bytes in one request to the linear address `target`. The colour text
// memory, all eight pages, is the only place a picture may go: a target wholly inside
// it takes the bytes straight from the file; any other goes through a buffer of the
// program's own, of which only the part that lands in the colour text memory is
// stored. Returns the result of the read; the bytes that arrived are in place either way.
platform::ReadResult readData(platform::DosFiles& files, platform::VideoBios& memory,
                              platform::FileHandle file, platform::FarAddress at,
                              std::uint16_t length) {
    const std::uint32_t target = at.linear();
    if (target >= colourTextStart && target + length <= colourTextEnd)
        return files.readIntoMemory(file, at, length);

    std::vector<std::uint8_t> buffer(length);
    const platform::ReadResult result = files.read(file, buffer);
    const std::uint32_t arrivedEnd =
        target + std::uint32_t(std::min<std::size_t>(result.count, length));
    const std::uint32_t first = std::max(target, colourTextStart);
    const std::uint32_t last = std::min(arrivedEnd, colourTextEnd);
    if (first < last) {
        const auto from = buffer.begin() + std::ptrdiff_t(first - target);
        const std::vector<std::uint8_t> inside(from, from + std::ptrdiff_t(last - first));
        memory.writeMemory({colourTextSegment, std::uint16_t(first - colourTextStart)}, inside);
    }
    return result;
}

}  // namespace

void loadPicture(platform::DosFiles& files, platform::VideoBios& memory,
                 platform::DosVersion version, std::string_view name) {
    // DOS names carry no case: the bare name is looked up upper-cased.
    const std::string path =
        files.joinPath(files.currentDirectory(files.currentDrive()), platform::upperAscii(name));
    const platform::ShareMode share =
        version.major >= 3 ? platform::ShareMode::DenyWrite : platform::ShareMode::Compatibility;
    const platform::OpenResult opened = files.openForReading(path, share);
    if (!opened.handle) {
        raiseIfCritical(opened.fault);
        fatal::raiseFatalError(openErrorNumber(opened.fault.error));
    }
    const platform::FileHandle file = *opened.handle;

    std::array<std::uint8_t, pictureHeaderSize> headerBytes{};
    const platform::ReadResult headerRead = files.read(file, headerBytes);
    if (headerRead.fault.failed() || headerRead.count < headerBytes.size())
        failRead(files, file, headerRead.fault);

    const PictureHeader header = decodePictureHeader(headerBytes);
    if (header.length > 0) {
        const platform::ReadResult data =
            readData(files, memory, file, header.target, header.length);
        if (data.fault.failed() || data.count < header.length) failRead(files, file, data.fault);
    }
    files.close(file);
}

}  // namespace oxu::console
