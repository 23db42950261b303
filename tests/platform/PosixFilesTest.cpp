#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/Console.h"
#include "fatal/FatalError.h"
#include "platform/posix/PosixFiles.h"
#include "simulation/SimulatedPc.h"

namespace oxu::platform {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr FileFault dos(DosError e) {
    return {e, std::nullopt};
}
constexpr FileFault crit(CriticalError e) {
    return {DosError::None, e};
}

std::string describe(const FileFault& f) {
    if (f.critical) return "critical " + std::to_string(int(*f.critical));
    return "DOS error " + std::to_string(int(f.error));
}

void expectFault(const FileFault& actual, const FileFault& expected) {
    EXPECT_EQ(actual.error, expected.error) << describe(actual);
    EXPECT_EQ(actual.critical, expected.critical) << describe(actual);
}

void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Runs `probe` in a child process and returns whether it reported success.
bool inChild(const std::function<bool()>& probe) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(probe() ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool writeLockFails(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fd >= 0 && ::fcntl(fd, F_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES);
}

// A child process that holds a write lock on a file until it is let go.
class WriteLockHolder {
  public:
    explicit WriteLockHolder(const fs::path& path) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);  // so that the parent's close is seen as the end
            const int fd = ::open(path.c_str(), O_RDWR);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &ok, 1);
            char go;
            (void)!::read(release[0], &go, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char ok = 'n';
        (void)!::read(ready[0], &ok, 1);
        ::close(ready[0]);
        locked_ = ok == 'y';
    }
    ~WriteLockHolder() { letGo(); }
    bool locked() const { return locked_; }
    void letGo() {
        if (child_ <= 0) return;
        ::close(release_);
        ::waitpid(child_, nullptr, 0);
        child_ = 0;
    }

  private:
    pid_t child_ = 0;
    int release_ = -1;
    bool locked_ = false;
};

class PosixFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "oxu-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        savedCwd = ::open(".", O_RDONLY | O_DIRECTORY);
    }
    void TearDown() override {
        files.closeAll();
        if (savedCwd >= 0) {
            EXPECT_EQ(::fchdir(savedCwd), 0);
            ::close(savedCwd);
        }
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    // Opens, with a guard so that an open that waits fails the test instead of hanging it.
    OpenResult open(const std::string& name, ShareMode share = ShareMode::DenyWrite) {
        ::alarm(10);
        OpenResult r = files.openForReading(path(name), share);
        ::alarm(0);
        return r;
    }
    std::string readAll(FileHandle h) {
        std::vector<std::uint8_t> buffer(256);
        const ReadResult r = files.read(h, buffer);
        EXPECT_FALSE(r.fault.failed()) << describe(r.fault);
        return std::string(buffer.begin(), buffer.begin() + std::ptrdiff_t(r.count));
    }

    fs::path dir;
    int savedCwd = -1;
    PosixFiles files;
};

TEST_F(PosixFilesTest, ReadsFillTheBufferAndFallShortOnlyAtTheEnd) {
    std::string content(4007, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 7);
    writeFile(dir / "ZOVIVAV.DAT", content);

    const OpenResult opened = open("ZOVIVAV.DAT");
    ASSERT_TRUE(opened.handle) << describe(opened.fault);
    EXPECT_EQ(opened.handle->value, firstFileHandle);

    Bytes header(7), data(5000);
    EXPECT_EQ(files.read(*opened.handle, header).count, 7u);
    const ReadResult rest = files.read(*opened.handle, data);
    EXPECT_FALSE(rest.fault.failed());
    ASSERT_EQ(rest.count, 4000u);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 4000, content.begin() + 7,
                           [](std::uint8_t a, char b) { return a == std::uint8_t(b); }));
    EXPECT_EQ(files.read(*opened.handle, data).count, 0u);
}

// --- What stands under the name --------------------------------------------------------

enum class Kind { File, Directory, Fifo, Socket, Symlink };

struct Entry {
    std::string name;
    Kind kind = Kind::File;
    std::string content;  // File: its bytes; Symlink: its target
};

struct LookupCase {
    const char* name;
    std::vector<Entry> entries;
    std::optional<std::string> read;  // the content found; none: the open fails
    FileFault fault{};
};

void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<LookupCase> lookupCases() {
    const FileFault notFound = dos(DosError::FileNotFound);
    const FileFault denied = dos(DosError::AccessDenied);
    return {
        {"exact name", {{"ZOVIVAV.DAT", Kind::File, "exact"}}, "exact", {}},
        {"lower case only", {{"zovivav.dat", Kind::File, "lower"}}, "lower", {}},
        {"exact name before other cases",
         {{"zovivav.dat", Kind::File, "lower"}, {"ZOVIVAV.DAT", Kind::File, "exact"}},
         "exact",
         {}},
        {"first in byte order of several cases",
         {{"zovivav.dat", Kind::File, "lower"},
          {"Zovivav.Dat", Kind::File, "mixed"},
          {"ZOVIVAV.dat", Kind::File, "upper name"}},
         "upper name",
         {}},
        {"no such entry",
         {{"ZOVIVAV.DA", Kind::File, "x"}, {"ZOVIVAV.DAT.BAK", Kind::File, "x"}},
         std::nullopt,
         notFound},
        {"only in a subdirectory",
         {{"sub", Kind::Directory, ""}, {"sub/ZOVIVAV.DAT", Kind::File, "x"}},
         std::nullopt,
         notFound},
        {"a directory of that name", {{"ZOVIVAV.DAT", Kind::Directory, ""}}, std::nullopt, denied},
        {"an exact directory before a file of another case",
         {{"ZOVIVAV.DAT", Kind::Directory, ""}, {"zovivav.dat", Kind::File, "lower"}},
         std::nullopt,
         denied},
        {"a FIFO", {{"ZOVIVAV.DAT", Kind::Fifo, ""}}, std::nullopt, denied},
        {"a FIFO in lower case", {{"zovivav.dat", Kind::Fifo, ""}}, std::nullopt, denied},
        {"a socket", {{"ZOVIVAV.DAT", Kind::Socket, ""}}, std::nullopt, denied},
        {"a link to a device", {{"ZOVIVAV.DAT", Kind::Symlink, "/dev/zero"}}, std::nullopt, denied},
        {"a link to a regular file",
         {{"art.dat", Kind::File, "linked"}, {"ZOVIVAV.DAT", Kind::Symlink, "art.dat"}},
         "linked",
         {}},
        {"a dangling link of the exact name",
         {{"ZOVIVAV.DAT", Kind::Symlink, "gone.dat"}, {"zovivav.dat", Kind::File, "lower"}},
         std::nullopt,
         notFound},
    };
}

class PosixLookup : public PosixFilesTest, public ::testing::WithParamInterface<LookupCase> {
  protected:
    void make(const Entry& e) {
        const std::string p = path(e.name);
        switch (e.kind) {
            case Kind::File:
                writeFile(p, e.content);
                break;
            case Kind::Directory:
                fs::create_directory(p);
                break;
            case Kind::Fifo:
                ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
                break;
            case Kind::Socket: {
                socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                ASSERT_LT(p.size(), sizeof address.sun_path);
                std::copy(p.begin(), p.end(), address.sun_path);
                ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address),
                          0);
                ASSERT_EQ(::listen(socket_, 1), 0);
                break;
            }
            case Kind::Symlink:
                fs::create_symlink(e.content, p);
                break;
        }
    }
    void TearDown() override {
        if (socket_ >= 0) ::close(socket_);
        PosixFilesTest::TearDown();
    }
    int socket_ = -1;
};

TEST_P(PosixLookup, FindsTheEntryByDosRules) {
    const LookupCase& c = GetParam();
    for (const Entry& e : c.entries)
        make(e);

    const OpenResult opened = open("ZOVIVAV.DAT");

    if (c.read) {
        ASSERT_TRUE(opened.handle) << describe(opened.fault);
        EXPECT_EQ(readAll(*opened.handle), *c.read);
    } else {
        EXPECT_FALSE(opened.handle);
        expectFault(opened.fault, c.fault);
        EXPECT_EQ(files.openCount(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(PosixFiles, PosixLookup, ::testing::ValuesIn(lookupCases()),
                         [](const auto& info) {
                             std::string n;
                             for (const char ch : std::string(info.param.name))
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

// --- The directory part -------------------------------------------------------------------

TEST_F(PosixFilesTest, MissingOrBrokenDirectoryPartIsPathNotFound) {
    writeFile(dir / "plain", "x");
    for (const char* p :
         {"missing/ZOVIVAV.DAT", "plain/ZOVIVAV.DAT", "missing/deeper/ZOVIVAV.DAT"}) {
        const OpenResult opened = open(p);
        EXPECT_FALSE(opened.handle) << p;
        expectFault(opened.fault, dos(DosError::PathNotFound));
    }
}

TEST_F(PosixFilesTest, RemovedWorkingDirectoryIsPathNotFound) {
    const fs::path gone = dir / "gone";
    fs::create_directory(gone);
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    ASSERT_EQ(files.currentDirectory(), gone.string());
    fs::remove(gone);

    EXPECT_EQ(files.currentDirectory(), "");
    for (const std::string& p : {files.joinPath(files.currentDirectory(), "ZOVIVAV.DAT"),
                                 files.joinPath(gone.string(), "ZOVIVAV.DAT")}) {
        const OpenResult opened = files.openForReading(p, ShareMode::DenyWrite);
        EXPECT_FALSE(opened.handle) << p;
        expectFault(opened.fault, dos(DosError::PathNotFound));
    }
}

TEST_F(PosixFilesTest, UnreadableFileIsAccessDenied) {
    writeFile(dir / "ZOVIVAV.DAT", "x");
    fs::permissions(dir / "ZOVIVAV.DAT", fs::perms::none);
    fs::permissions(dir, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    auto deniedHere = [&] {
        PosixFiles own;
        const OpenResult opened = own.openForReading(path("ZOVIVAV.DAT"), ShareMode::DenyWrite);
        return !opened.handle && opened.fault.error == DosError::AccessDenied &&
               !opened.fault.critical;
    };
    // Permissions do not hold for root: try as an ordinary user.
    if (::geteuid() == 0) {
        EXPECT_TRUE(inChild([&] { return ::setuid(65534) == 0 && deniedHere(); }));
    } else {
        EXPECT_TRUE(deniedHere());
    }
}

// --- Sharing --------------------------------------------------------------------------

TEST_F(PosixFilesTest, AnotherProcessWriteLockDeniesDenyWriteButNotCompatibility) {
    writeFile(dir / "ZOVIVAV.DAT", "picture");
    WriteLockHolder holder(dir / "ZOVIVAV.DAT");
    ASSERT_TRUE(holder.locked());

    const OpenResult denied = open("ZOVIVAV.DAT", ShareMode::DenyWrite);
    EXPECT_FALSE(denied.handle);
    expectFault(denied.fault, dos(DosError::SharingViolation));
    EXPECT_EQ(files.openCount(), 0u);

    const OpenResult plain = open("ZOVIVAV.DAT", ShareMode::Compatibility);
    ASSERT_TRUE(plain.handle) << describe(plain.fault);
    EXPECT_EQ(readAll(*plain.handle), "picture");
    files.close(*plain.handle);

    holder.letGo();
    EXPECT_TRUE(open("ZOVIVAV.DAT", ShareMode::DenyWrite).handle);
}

TEST_F(PosixFilesTest, DenyWriteKeepsOtherProcessesFromWriteLockingUntilClosed) {
    writeFile(dir / "ZOVIVAV.DAT", "picture");
    const fs::path file = dir / "ZOVIVAV.DAT";

    const OpenResult opened = open("ZOVIVAV.DAT", ShareMode::DenyWrite);
    ASSERT_TRUE(opened.handle);
    EXPECT_TRUE(inChild([&] { return writeLockFails(file); }));
    files.close(*opened.handle);
    EXPECT_TRUE(inChild([&] { return !writeLockFails(file); }));

    const OpenResult plain = open("ZOVIVAV.DAT", ShareMode::Compatibility);
    ASSERT_TRUE(plain.handle);
    EXPECT_TRUE(inChild([&] { return !writeLockFails(file); }));
}

// --- Handles ----------------------------------------------------------------------------

TEST_F(PosixFilesTest, HandlesCountFromFiveReuseTheLowestAndAllClose) {
    writeFile(dir / "ZOVIVAV.DAT", "abc");
    const std::size_t descriptorsBefore = openDescriptors();

    std::vector<std::uint16_t> handles;
    for (int i = 0; i < 3; ++i)
        handles.push_back(open("ZOVIVAV.DAT").handle.value().value);
    EXPECT_EQ(handles, (std::vector<std::uint16_t>{5, 6, 7}));
    files.close(FileHandle{6});
    EXPECT_EQ(open("ZOVIVAV.DAT").handle.value().value, 6);
    EXPECT_EQ(files.openCount(), 3u);

    files.closeAll();
    EXPECT_EQ(files.openCount(), 0u);
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
    Bytes buffer(4);
    const ReadResult r = files.read(FileHandle{5}, buffer);
    EXPECT_EQ(r.count, 0u);
    expectFault(r.fault, dos(DosError::InvalidHandle));
}

TEST_F(PosixFilesTest, NoFreeDescriptorIsTooManyOpenFiles) {
    writeFile(dir / "ZOVIVAV.DAT", "abc");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = 0;
    // A call before the limit: the undefined-behaviour sanitizer checks an object's type
    // at its first call, through a pipe, which the limit would refuse.
    EXPECT_EQ(files.openCount(), 0u);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const OpenResult opened = open("ZOVIVAV.DAT");
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    EXPECT_FALSE(opened.handle);
    expectFault(opened.fault, dos(DosError::TooManyOpenFiles));
}

// Errors that a test cannot bring about on a healthy machine.
TEST(PosixFileFaults, DeviceAndMediaErrorsBecomeCriticalErrors) {
    struct Row {
        int error;
        FileFault open;
        FileFault read;
    };
    const Row rows[] = {
        {EIO, crit(CriticalError::GeneralFailure), crit(CriticalError::ReadFault)},
        {ENXIO, crit(CriticalError::UnknownUnit), crit(CriticalError::UnknownUnit)},
        {ENODEV, crit(CriticalError::UnknownUnit), crit(CriticalError::UnknownUnit)},
        {ENOMEDIUM, crit(CriticalError::DriveNotReady), crit(CriticalError::DriveNotReady)},
        {EMEDIUMTYPE, crit(CriticalError::UnknownMedia), crit(CriticalError::UnknownMedia)},
        {EACCES, dos(DosError::AccessDenied), dos(DosError::AccessDenied)},
        {ENFILE, dos(DosError::TooManyOpenFiles), dos(DosError::AccessDenied)},
        {EAGAIN, dos(DosError::SharingViolation), crit(CriticalError::LockViolation)},
        {ENOMEM, dos(DosError::FileNotFound), dos(DosError::AccessDenied)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("errno ") + std::to_string(row.error));
        expectFault(PosixFiles::openFault(row.error), row.open);
        expectFault(PosixFiles::readFault(row.error), row.read);
    }
}

// --- The loader on real files --------------------------------------------------------------

// The simulated PC with its file services taken from the real file system.
struct PosixFilesPc : simulation::SimulatedPc {
    PosixFilesPc() { useFiles(files); }
    PosixFiles files;
};

TEST_F(PosixFilesTest, LoaderGetsEachCodeFromTheFileSystem) {
    const std::string picture = std::string("\xFD\x00\xB8\x00\x00\x02\x00", 7) + "O\x1F";
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> setUp;
        std::optional<std::uint16_t> error;
    };
    const Row rows[] = {
        {"lower-case file", [&](const fs::path& d) { writeFile(d / "zovivav.dat", picture); },
         std::nullopt},
        {"missing", [](const fs::path&) {}, 53},
        {"directory", [](const fs::path& d) { fs::create_directory(d / "ZOVIVAV.DAT"); }, 75},
        {"FIFO", [](const fs::path& d) { ::mkfifo((d / "ZOVIVAV.DAT").c_str(), 0644); }, 75},
        {"5 bytes", [&](const fs::path& d) { writeFile(d / "ZOVIVAV.DAT", picture.substr(0, 5)); },
         54},
        {"removed working directory", [](const fs::path& d) { fs::remove(d); }, 76},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path here = dir / row.name;
        fs::create_directory(here);
        ASSERT_EQ(::chdir(here.c_str()), 0);
        row.setUp(here);

        PosixFilesPc machine;
        console::Console console(machine.pc());
        console.screen().probeDisplay();
        console.clearScreen();
        std::optional<fatal::ErrorNumber> error;
        ::alarm(10);
        try {
            console.loadPicture("ZOVIVAV.DAT");
        } catch (const fatal::FatalError& e) {
            error = e.number();
        }
        ::alarm(0);
        if (row.error) {
            ASSERT_TRUE(error) << "the load returned";
            EXPECT_EQ(error->value, 0x1000 | *row.error);
            EXPECT_EQ(machine.pc().shownCells()[0], ' ');
        } else {
            EXPECT_FALSE(error);
            EXPECT_EQ(machine.pc().shownCells()[0], 'O');
            EXPECT_EQ(machine.pc().shownCells()[1], 0x1F);
        }
        EXPECT_EQ(machine.files.openCount(), 0u);
    }
}

TEST_F(PosixFilesTest, LoaderReportsAWriteLockedPictureAsPermissionDenied) {
    writeFile(dir / "ZOVIVAV.DAT", std::string("\xFD\x00\xB8\x00\x00\x00\x00", 7));
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    WriteLockHolder holder(dir / "ZOVIVAV.DAT");
    ASSERT_TRUE(holder.locked());

    PosixFilesPc machine;
    console::Console console(machine.pc());
    console.screen().probeDisplay();
    try {
        console.loadPicture("ZOVIVAV.DAT");
        ADD_FAILURE() << "the load returned";
    } catch (const fatal::FatalError& e) {
        EXPECT_EQ(e.number().value, 0x1000 | 70);
    }
}

}  // namespace
}  // namespace oxu::platform
