// Files held in memory for the simulated PC: DOS paths ("C:\OXU\ZOVIVAV.DAT"), faults
// that an open or a read of a file gives instead of its bytes, and a note of every open.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/pc/FileSystem.h"

namespace oxu::simulation {

struct SimulatedFile {
    std::vector<std::uint8_t> bytes;
    platform::FileFault openFault;  // returned by the open instead of a handle
    // Returned by every read of it that starts at or after readFaultFrom.
    platform::FileFault readFault;
    std::size_t readFaultFrom = 0;
};

class SimulatedFiles : public platform::FileSystem {
  public:
    explicit SimulatedFiles(std::string currentDirectory);

    void addFile(const std::string& path, SimulatedFile file);
    // Makes the current directory vanish, as if another program removed it.
    void removeCurrentDirectory() { currentDirectoryGone_ = true; }

    std::size_t openFiles() const { return open_.size(); }
    const std::vector<std::string>& openedPaths() const { return openedPaths_; }
    const std::vector<platform::ShareMode>& openedShareModes() const { return openedShareModes_; }

    std::string currentDirectory() override { return currentDirectory_; }
    // DOS paths: directory, backslash, name.
    std::string joinPath(const std::string& directory, const std::string& name) override;
    platform::OpenResult openForReading(const std::string& path,
                                        platform::ShareMode share) override;
    platform::ReadResult read(platform::FileHandle handle, std::span<std::uint8_t> into) override;
    void close(platform::FileHandle handle) override;
    void closeAll() override;

  private:
    struct OpenFile {
        std::string path;
        std::size_t position = 0;
    };

    std::string currentDirectory_;
    std::map<std::string, SimulatedFile> files_;
    std::set<std::string> directories_;
    bool currentDirectoryGone_ = false;
    std::map<std::uint16_t, OpenFile> open_;
    std::uint16_t nextHandle_ = platform::firstFileHandle;
    std::vector<std::string> openedPaths_;
    std::vector<platform::ShareMode> openedShareModes_;
};

}  // namespace oxu::simulation
