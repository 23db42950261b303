// The tools' output files: a regular file replaced whole through a temporary of its
// own, a FIFO or a device written directly and kept, a link never followed to a file.
#include "tools/OutputFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchDirectory.h"

namespace oxu::tools {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void plant(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The message of the ToolError that writing `path` throws; empty when it writes.
std::string failureWriting(const fs::path& path, const std::string& bytes = "bytes") {
    try {
        writeOutputFile(path, bytes);
    } catch (const ToolError& error) {
        return error.what();
    }
    return "";
}

TEST(OutputFile, ARegularFileIsReplacedWholeAndALinkPlantedBesideItIsNeverFollowed) {
    const ScratchDirectory scratch;
    const fs::path out = scratch.path() / "out.gif";
    const fs::path victim = scratch.path() / "victim";
    plant(victim, "the victim's own");
    // Links planted where a writer might put its temporary file.
    fs::create_symlink(victim, scratch.path() / "out.gif.tmp");
    fs::create_symlink(victim, scratch.path() / ".out.gif.tmp");

    writeOutputFile(out, "first");
    EXPECT_EQ(contents(out), "first");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out)));
    // An existing file: replaced, with the permissions it had.
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write);
    writeOutputFile(out, std::string("second\0", 7));
    EXPECT_EQ(contents(out), std::string("second\0", 7));
    EXPECT_EQ(fs::status(out).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_EQ(contents(victim), "the victim's own");
    EXPECT_TRUE(fs::is_symlink(scratch.path() / "out.gif.tmp"));
    EXPECT_TRUE(fs::is_symlink(scratch.path() / ".out.gif.tmp"));
    // Nothing else is left in the folder.
    EXPECT_EQ(namesIn(scratch.path()),
              (std::vector<std::string>{".out.gif.tmp", "out.gif", "out.gif.tmp", "victim"}));
}

TEST(OutputFile, ALinkToAFileOrToNothingIsRefusedAndLeftAsItIs) {
    const ScratchDirectory scratch;
    const fs::path victim = scratch.path() / "victim";
    plant(victim, "the victim's own");
    const fs::path link = scratch.path() / "out.cast";
    fs::create_symlink(victim, link);
    const fs::path dangling = scratch.path() / "dangling.cast";
    fs::create_symlink(scratch.path() / "nothing", dangling);
    const fs::path folder = scratch.path() / "folder";
    fs::create_directory(folder);

    for (const fs::path& path : {link, dangling, folder}) {
        const std::string message = failureWriting(path);
        EXPECT_EQ(message.rfind(path.string() + ": cannot write: ", 0), 0u) << message;
    }
    EXPECT_EQ(contents(victim), "the victim's own");
    EXPECT_EQ(fs::read_symlink(link), victim);
    EXPECT_EQ(fs::read_symlink(dangling), scratch.path() / "nothing");
    EXPECT_FALSE(fs::exists(scratch.path() / "nothing"));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(namesIn(scratch.path()),
              (std::vector<std::string>{"dangling.cast", "folder", "out.cast", "victim"}));
}

// A reader of a FIFO, reading all that is written to it until `finish`. It holds the
// FIFO open for writing too, so that its reader never waits for a writer that does not
// come: what no one wrote, it reads as nothing.
class FifoReader {
  public:
    explicit FifoReader(const fs::path& fifo)
        : held_(::open(fifo.c_str(), O_RDWR | O_CLOEXEC)),
          read_(std::async(std::launch::async, [fifo] { return contents(fifo); })) {}
    ~FifoReader() {
        if (held_ >= 0) ::close(held_);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;
    std::string finish() {
        ::close(held_);
        held_ = -1;
        return read_.get();
    }

  private:
    int held_;
    std::future<std::string> read_;
};

TEST(OutputFile, AFifoOrADeviceIsWrittenDirectlyAndKept) {
    const ScratchDirectory scratch;
    const fs::path fifo = scratch.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path link = scratch.path() / "link-to-fifo";
    fs::create_symlink(fifo, link);
    const std::string bytes(200000, 'x');  // more than a pipe holds at once
    for (const fs::path& path : {fifo, link}) {
        FifoReader reader(fifo);
        writeOutputFile(path, bytes);
        EXPECT_EQ(reader.finish(), bytes) << path;
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_TRUE(fs::is_symlink(link));

    // A device that can take nothing: the write fails, and the device stays.
    const fs::path full = scratch.path() / "full";
    fs::create_symlink("/dev/full", full);
    const std::string message = failureWriting(full);
    EXPECT_EQ(message, full.string() + ": cannot write: No space left on device");
    EXPECT_TRUE(fs::is_symlink(full));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_EQ(namesIn(scratch.path()), (std::vector<std::string>{"fifo", "full", "link-to-fifo"}));
}

// With standard output on `fd` for as long as it lives.
class StandardOutputOn {
  public:
    explicit StandardOutputOn(int fd) : saved_(::dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        ::dup2(fd, STDOUT_FILENO);
    }
    ~StandardOutputOn() {
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    StandardOutputOn(const StandardOutputOn&) = delete;
    StandardOutputOn& operator=(const StandardOutputOn&) = delete;

  private:
    int saved_;
};

// The program's standard output named through a link (as /dev/stdout is) takes the
// bytes where the shell pointed it, a file or a pipe, and nothing is replaced.
TEST(OutputFile, TheStandardOutputNamedThroughALinkIsWrittenWhereItGoes) {
    const ScratchDirectory scratch;
    const fs::path file = scratch.path() / "redirected";
    plant(file, "");
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        const StandardOutputOn redirected(fd);
        ::close(fd);
        EXPECT_EQ(failureWriting("/dev/fd/1", "cast bytes\n"), "");
    }
    EXPECT_EQ(contents(file), "cast bytes\n");
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the shell's file itself, not a new one";

    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    std::future<std::string> read = std::async(std::launch::async, [&] {
        std::string got;
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
            got.append(buffer, std::size_t(n));
        return got;
    });
    {
        const StandardOutputOn piped(pipe[1]);
        ::close(pipe[1]);
        EXPECT_EQ(failureWriting("/proc/self/fd/1", "through a pipe"), "");
    }
    EXPECT_EQ(read.get(), "through a pipe");
    ::close(pipe[0]);
}

// A write that fails part-way (here at the size limit of a file) leaves the old file as
// it was and no temporary file beside it.
TEST(OutputFile, AFailedWriteLeavesTheOldFileAndNothingElse) {
    const ScratchDirectory scratch;
    const fs::path out = scratch.path() / "out.webp";
    plant(out, "the old recording");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string message = failureWriting(out, std::string(100000, 'x'));
        ::_exit(message == out.string() + ": cannot write: File too large" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write failed as it should";
    EXPECT_EQ(contents(out), "the old recording");
    EXPECT_EQ(namesIn(scratch.path()), (std::vector<std::string>{"out.webp"}));
}

}  // namespace
}  // namespace oxu::tools
