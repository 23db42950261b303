/*
 * Serves DOS file calls from a map of paths to contents. An open notes the request, then hands out
 * a numbered handle whose path and position live in the open table. Reads find the contents again
 * through that path and move the position on, until a close drops the entry.
 */
#include "simulation/SimulatedFiles.h"

#include <algorithm>

namespace oxu::simulation {

using platform::DosError;
using platform::FileHandle;
using platform::OpenResult;
using platform::ReadResult;

namespace {

std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

SimulatedFiles::SimulatedFiles(std::string currentDirectory)
    : currentDirectory_(std::move(currentDirectory)) {
    directories_.insert(currentDirectory_);
}

void SimulatedFiles::addFile(const std::string& path, SimulatedFile file) {
    files_[path] = std::move(file);
    directories_.insert(directoryOf(path));
}

std::string SimulatedFiles::joinPath(const std::string& directory, const std::string& name) {
    return directory + "\\" + name;
}

OpenResult SimulatedFiles::openForReading(const std::string& path, platform::ShareMode share) {
    // Noted before the lookup, so failed opens are listed too, and the two lists stay in step
    // index by index.
    openedPaths_.push_back(path);
    openedShareModes_.push_back(share);
    const auto file = files_.find(path);
    if (file == files_.end()) {
        // After removeCurrentDirectory, a path that is not in the map gives PathNotFound whatever
        // its directory.
        const bool pathExists = !currentDirectoryGone_ && directories_.count(directoryOf(path));
        return {std::nullopt, {pathExists ? DosError::FileNotFound : DosError::PathNotFound, {}}};
    }
    if (file->second.openFault.failed()) return {std::nullopt, file->second.openFault};
    const std::uint16_t handle = nextHandle_++;
    open_[handle] = {path, 0};
    return {FileHandle{handle}, {}};
}

ReadResult SimulatedFiles::read(FileHandle handle, std::span<std::uint8_t> into) {
    const auto it = open_.find(handle.value);
    if (it == open_.end()) return {0, {DosError::InvalidHandle, {}}};
    const SimulatedFile& file = files_.at(it->second.path);
    // Only the start position counts: with readFaultFrom at 100, a 50-byte read from 80 can still
    // deliver bytes past 100, and the next one fails.
    if (file.readFault.failed() && it->second.position >= file.readFaultFrom)
        return {0, file.readFault};
    // A 10-byte file at position 8 gives 2 bytes to a 4-byte buffer, then 0 bytes without an
    // error: that is how a caller sees the end.
    const std::size_t n =
        std::min(into.size(), file.bytes.size() - std::min(file.bytes.size(), it->second.position));
    std::copy_n(file.bytes.begin() + std::ptrdiff_t(it->second.position), n, into.begin());
    it->second.position += n;
    return {n, {}};
}

void SimulatedFiles::close(FileHandle handle) {
    open_.erase(handle.value);
}

void SimulatedFiles::closeAll() {
    open_.clear();
}

}  // namespace oxu::simulation
