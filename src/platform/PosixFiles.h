// The DOS file services on a POSIX system: current directory, open for reading with
// a sharing rule, read, close, each failure mapped to the DOS error or critical error
// that DOS would have reported.
#pragma once

#include <map>
#include <span>
#include <string>

#include "platform/PcTypes.h"

namespace oxu::platform {

class PosixFiles {
  public:
    PosixFiles() = default;
    ~PosixFiles();
    PosixFiles(const PosixFiles&) = delete;
    PosixFiles& operator=(const PosixFiles&) = delete;

    // The current working directory; empty when it no longer exists.
    std::string currentDirectory() const;
    static std::string joinPath(const std::string& directory, const std::string& name);

    OpenResult openForReading(const std::string& path, ShareMode share);
    ReadResult read(FileHandle handle, std::span<std::uint8_t> into);
    void close(FileHandle handle);
    void closeAll();
    std::size_t openCount() const { return open_.size(); }

  private:
    std::map<std::uint16_t, int> open_;  // DOS handle -> file descriptor
    std::uint16_t nextHandle_ = 5;       // 0-4 are the standard handles
};

}  // namespace oxu::platform
