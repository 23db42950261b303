// DOS's file calls, as the picture loader, the key poll (standard input) and the
// shutdown make them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/pc/PcTypes.h"

namespace oxu::platform {

class DosFiles {
  public:
    virtual ~DosFiles() = default;

    virtual std::uint8_t currentDrive() = 0;  // 0 = A:
    // The current directory of a drive as the file services take it in a path.
    virtual std::string currentDirectory(std::uint8_t drive) = 0;
    // Joins a directory and a bare file name into a full path.
    virtual std::string joinPath(const std::string& directory, const std::string& name) = 0;
    virtual OpenResult openForReading(const std::string& path, ShareMode share) = 0;
    // Reads a file, or standard input (handle 0).
    virtual ReadResult read(FileHandle handle, std::span<std::uint8_t> into) = 0;
    // Reads straight into memory at `at` (one read request).
    virtual ReadResult readIntoMemory(FileHandle handle, FarAddress at, std::uint16_t count) = 0;
    virtual void close(FileHandle handle) = 0;
    virtual void closeAllFiles() = 0;
};

}  // namespace oxu::platform
