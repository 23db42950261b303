// The DOS file services on a POSIX system: current directory, open for reading with
// a sharing rule, read, close, each failure mapped to the DOS error or critical error
// that DOS would have reported.
#pragma once

#include <map>
#include <span>
#include <string>

#include "platform/pc/FileSystem.h"

namespace oxu::platform {

class PosixFiles : public FileSystem {
  public:
    PosixFiles() = default;
    ~PosixFiles() override;
    PosixFiles(const PosixFiles&) = delete;
    PosixFiles& operator=(const PosixFiles&) = delete;

    // The current working directory; empty when it no longer exists.
    std::string currentDirectory() override;
    // A directory and a bare name joined with "/"; an empty directory leaves the name
    // relative to the working directory.
    std::string joinPath(const std::string& directory, const std::string& name) override;

    // Opens a regular file for reading. The name (the last part of the path) is looked
    // up as it stands first; when the directory holds no entry of exactly that name, the
    // entry whose name equals it without regard to case is taken (of several, the first
    // in byte order). Anything but a regular file is refused without waiting on it.
    // DenyWrite holds a shared lock on the whole file while it is open: a write lock of
    // another process makes the open fail with a sharing violation.
    OpenResult openForReading(const std::string& path, ShareMode share) override;
    // Reads until `into` is full or the file ends.
    ReadResult read(FileHandle handle, std::span<std::uint8_t> into) override;
    void close(FileHandle handle) override;
    void closeAll() override;
    std::size_t openCount() const { return open_.size(); }

    // What DOS would report for a failure of open or read with this errno.
    static FileFault openFault(int error);
    static FileFault readFault(int error);

  private:
    std::map<std::uint16_t, int> open_;  // DOS handle -> file descriptor
    std::uint16_t nextHandle() const;
};

}  // namespace oxu::platform
