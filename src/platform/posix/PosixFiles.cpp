#include "platform/posix/PosixFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/pc/AsciiCase.h"
#include "platform/posix/Descriptor.h"

namespace oxu::platform {
namespace {

OpenResult refused(DosError error) {
    return {std::nullopt, {error, std::nullopt}};
}

OpenResult refused(FileFault fault) {
    return {std::nullopt, fault};
}

FileFault critical(CriticalError error) {
    return {DosError::None, error};
}

// Errors of the media or the device behind a path, the same for open and read.
std::optional<FileFault> deviceFault(int error) {
    switch (error) {
        case ENXIO:
        case ENODEV:
            return critical(CriticalError::UnknownUnit);
#ifdef ENOMEDIUM
        case ENOMEDIUM:
#endif
        case ETIMEDOUT:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case ENOTCONN:
            return critical(CriticalError::DriveNotReady);
#ifdef EMEDIUMTYPE
        case EMEDIUMTYPE:
            return critical(CriticalError::UnknownMedia);
#endif
        case ESTALE:
            return critical(CriticalError::GeneralFailure);
        default:
            return std::nullopt;
    }
}

bool isMediaDamage(int error) {
#ifdef EUCLEAN
    if (error == EUCLEAN) return true;
#endif
    return error == EIO || error == EBADMSG;
}

// A failure to reach the directory part of a path.
FileFault directoryFault(int error) {
    if (error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG)
        return {DosError::PathNotFound, std::nullopt};
    return PosixFiles::openFault(error);
}

// The entry of the directory that stands for `name`: the name itself when the directory
// holds an entry of exactly that name, else the first in byte order of those that equal
// it without regard to case. A fault when there is none or the lookup fails.
struct Lookup {
    std::optional<std::string> entry;
    FileFault fault;
};

Lookup findEntry(int directory, const std::string& name) {
    struct stat exact {};
    if (::fstatat(directory, name.c_str(), &exact, AT_SYMLINK_NOFOLLOW) == 0) return {name, {}};
    if (errno != ENOENT) return {std::nullopt, PosixFiles::openFault(errno)};

    const FileFault notFound{DosError::FileNotFound, std::nullopt};
    Descriptor listing(::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing.get() < 0) return {std::nullopt, notFound};  // not listable: only the exact name
    DIR* entries = ::fdopendir(listing.get());
    if (entries == nullptr) return {std::nullopt, notFound};
    listing.release();
    std::optional<std::string> best;
    while (const dirent* e = ::readdir(entries)) {
        const std::string_view candidate(e->d_name);
        if (equalIgnoringAsciiCase(candidate, name) && (!best || candidate < *best))
            best = std::string(candidate);
    }
    ::closedir(entries);
    if (!best) return {std::nullopt, notFound};
    return {best, {}};
}

// A shared lock on the whole file, held for as long as this open stands, so that no
// other process can take a write lock meanwhile. False when another process holds one.
bool takeSharedLock(int fd) {
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // to the end, however the file grows
#ifdef F_OFD_SETLK
    const int command = F_OFD_SETLK;  // tied to this open, not to the whole process
#else
    const int command = F_SETLK;
#endif
    for (;;) {
        if (::fcntl(fd, command, &lock) == 0) return true;
        if (errno == EINTR) continue;
        // Only a conflicting lock refuses the open: a file system without locks cannot
        // honour the rule, and the file is read all the same.
        return errno != EAGAIN && errno != EACCES;
    }
}

}  // namespace

PosixFiles::~PosixFiles() {
    closeAll();
}

std::string PosixFiles::currentDirectory() {
    std::vector<char> buffer(256);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::string PosixFiles::joinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    if (directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

FileFault PosixFiles::openFault(int error) {
    if (const auto fault = deviceFault(error)) return *fault;
    if (isMediaDamage(error)) return critical(CriticalError::GeneralFailure);
    switch (error) {
        case ENOTDIR:
            return {DosError::PathNotFound, std::nullopt};
        case EACCES:
        case EPERM:
        case EISDIR:
            return {DosError::AccessDenied, std::nullopt};
        case EAGAIN:  // a lease of another process (the open does not wait for it)
            return {DosError::SharingViolation, std::nullopt};
        case EMFILE:
        case ENFILE:
            return {DosError::TooManyOpenFiles, std::nullopt};
        default:
            return {DosError::FileNotFound, std::nullopt};
    }
}

FileFault PosixFiles::readFault(int error) {
    if (const auto fault = deviceFault(error)) return *fault;
    if (isMediaDamage(error)) return critical(CriticalError::ReadFault);
    switch (error) {
        case EBADF:
            return {DosError::InvalidHandle, std::nullopt};
        case EAGAIN:  // the bytes are locked by another process
            return critical(CriticalError::LockViolation);
        default:
            return {DosError::AccessDenied, std::nullopt};
    }
}

OpenResult PosixFiles::openForReading(const std::string& path, ShareMode share) {
    const std::size_t slash = path.rfind('/');
    const std::string directoryPart = slash == std::string::npos ? "."
                                      : slash == 0               ? "/"
                                                                 : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return refused(DosError::FileNotFound);

    Descriptor directory(::open(directoryPart.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0) return refused(directoryFault(errno));
    struct stat directoryStatus {};
    if (::fstat(directory.get(), &directoryStatus) != 0) return refused(directoryFault(errno));
    // A directory that was removed while still the working directory.
    if (directoryStatus.st_nlink == 0) return refused(DosError::PathNotFound);

    const Lookup lookup = findEntry(directory.get(), name);
    if (!lookup.entry) return refused(lookup.fault);

    // Only a regular file is opened at all: a FIFO, a socket or a device is never
    // opened, so nothing can wait on it or be set off by it.
    struct stat status {};
    if (::fstatat(directory.get(), lookup.entry->c_str(), &status, 0) != 0)
        return refused(openFault(errno));
    if (!S_ISREG(status.st_mode)) return refused(DosError::AccessDenied);

    int fd = -1;
    do {
        fd = ::openat(directory.get(), lookup.entry->c_str(),
                      O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return refused(openFault(errno));
    Descriptor file(fd);
    // The entry may have been replaced between the look and the open.
    if (::fstat(file.get(), &status) != 0) return refused(openFault(errno));
    if (!S_ISREG(status.st_mode)) return refused(DosError::AccessDenied);
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);

    if (share == ShareMode::DenyWrite && !takeSharedLock(file.get()))
        return refused(DosError::SharingViolation);

    const std::uint16_t handle = nextHandle();
    open_[handle] = file.release();
    return {FileHandle{handle}, {}};
}

ReadResult PosixFiles::read(FileHandle handle, std::span<std::uint8_t> into) {
    const auto it = open_.find(handle.value);
    if (it == open_.end()) return {0, {DosError::InvalidHandle, std::nullopt}};
    std::size_t total = 0;
    while (total < into.size()) {
        const ssize_t n = ::read(it->second, into.data() + total, into.size() - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            return {total, readFault(errno)};
        }
        if (n == 0) break;  // end of file
        total += std::size_t(n);
    }
    return {total, {}};
}

void PosixFiles::close(FileHandle handle) {
    const auto it = open_.find(handle.value);
    if (it == open_.end()) return;
    ::close(it->second);  // the descriptor is gone whatever close reports
    open_.erase(it);
}

void PosixFiles::closeAll() {
    for (const auto& [handle, fd] : open_)
        ::close(fd);
    open_.clear();
}

std::uint16_t PosixFiles::nextHandle() const {
    std::uint16_t candidate = firstFileHandle;
    for (const auto& [handle, fd] : open_) {
        if (handle != candidate) break;
        ++candidate;
    }
    return candidate;
}

}  // namespace oxu::platform
