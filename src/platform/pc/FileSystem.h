// The files a host serves the PC's DOS file calls from: the current directory, and
// files opened for reading, read and closed by handle.
#pragma once

#include <span>
#include <string>

#include "platform/pc/PcTypes.h"

namespace oxu::platform {

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // The current directory as the file services take it in a path.
    virtual std::string currentDirectory() = 0;
    // Joins a directory and a bare file name into a full path.
    virtual std::string joinPath(const std::string& directory, const std::string& name) = 0;
    virtual OpenResult openForReading(const std::string& path, ShareMode share) = 0;
    virtual ReadResult read(FileHandle handle, std::span<std::uint8_t> into) = 0;
    virtual void close(FileHandle handle) = 0;
    virtual void closeAll() = 0;
};

}  // namespace oxu::platform
