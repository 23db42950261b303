// The picture's lookup on an installed machine: the current directory first, exactly as
// without an installation, the installed data folder only where the current directory
// holds no such entry, and the report of a missing picture where neither has one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "console/Console.h"
#include "fatal/FatalError.h"
#include "platform/posix/InstalledFiles.h"
#include "simulation/SimulatedPc.h"

namespace oxu::platform {
namespace {

namespace fs = std::filesystem;

// A picture of one cell, glyph `glyph` in white on blue, at the top left.
std::string oneCellPicture(char glyph) {
    return std::string("\xFD\x00\xB8\x00\x00\x02\x00", 7) + glyph + "\x1F";
}

void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

struct InstalledFilesPc : simulation::SimulatedPc {
    explicit InstalledFilesPc(std::optional<std::string> data) : files(std::move(data)) {
        useFiles(files);
    }
    InstalledFiles files;
};

class InstalledFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "oxu-installed-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        here = root / "here";
        data = root / "share" / "oxu-intro";
        fs::create_directories(here);
        fs::create_directories(data);
        savedCwd = ::open(".", O_RDONLY | O_DIRECTORY);
        ASSERT_EQ(::chdir(here.c_str()), 0);
    }
    void TearDown() override {
        if (savedCwd >= 0) {
            EXPECT_EQ(::fchdir(savedCwd), 0);
            ::close(savedCwd);
        }
        fs::remove_all(root);
    }

    // Loads the picture as the intro does; the glyph of the top left cell, or the error.
    struct Outcome {
        std::optional<std::uint16_t> error;
        std::uint8_t glyph = 0;
    };
    Outcome load(std::optional<std::string> dataDirectory) {
        InstalledFilesPc machine(std::move(dataDirectory));
        console::Console console(machine.pc());
        console.screen().probeDisplay();
        console.clearScreen();
        Outcome outcome;
        try {
            console.loadPicture("ZOVIVAV.DAT");
        } catch (const fatal::FatalError& e) {
            outcome.error = e.number().value & 0xFF;
        }
        outcome.glyph = machine.pc().shownCells()[0];
        EXPECT_EQ(machine.files.openCount(), 0u);
        return outcome;
    }

    fs::path root, here, data;
    int savedCwd = -1;
};

TEST_F(InstalledFilesTest, CurrentDirectoryFirstThenTheInstalledPictureThenTheReport) {
    struct Row {
        const char* name;
        std::function<void(const fs::path& here, const fs::path& data)> setUp;
        std::optional<std::uint16_t> error;  // the code reported, or none
        char glyph;                          // the picture shown when none
    };
    const Row rows[] = {
        {"both: the current directory's",
         [](const fs::path& h, const fs::path& d) {
             writeFile(h / "ZOVIVAV.DAT", oneCellPicture('C'));
             writeFile(d / "ZOVIVAV.DAT", oneCellPicture('I'));
         },
         std::nullopt, 'C'},
        {"a case-blind match here comes before the installed one",
         [](const fs::path& h, const fs::path& d) {
             writeFile(h / "Zovivav.dat", oneCellPicture('c'));
             writeFile(d / "ZOVIVAV.DAT", oneCellPicture('I'));
         },
         std::nullopt, 'c'},
        {"none here: the installed one",
         [](const fs::path&, const fs::path& d) {
             writeFile(d / "ZOVIVAV.DAT", oneCellPicture('I'));
         },
         std::nullopt, 'I'},
        {"none anywhere: File not found", [](const fs::path&, const fs::path&) {}, 53, ' '},
        {"no data folder at all: still File not found",
         [](const fs::path&, const fs::path& d) { fs::remove(d); }, 53, ' '},
        {"a folder of that name here is reported, not passed over",
         [](const fs::path& h, const fs::path& d) {
             fs::create_directory(h / "ZOVIVAV.DAT");
             writeFile(d / "ZOVIVAV.DAT", oneCellPicture('I'));
         },
         75, ' '},
        {"a short picture here is reported, not passed over",
         [](const fs::path& h, const fs::path& d) {
             writeFile(h / "ZOVIVAV.DAT", oneCellPicture('C').substr(0, 5));
             writeFile(d / "ZOVIVAV.DAT", oneCellPicture('I'));
         },
         54, ' '},
        {"a short installed picture is reported as such",
         [](const fs::path&, const fs::path& d) {
             writeFile(d / "ZOVIVAV.DAT", oneCellPicture('I').substr(0, 5));
         },
         54, ' '},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path rowHere = root / ("here" + std::to_string(++n));
        const fs::path rowData = root / ("data" + std::to_string(n));
        fs::create_directories(rowHere);
        fs::create_directories(rowData);
        ASSERT_EQ(::chdir(rowHere.c_str()), 0);
        row.setUp(rowHere, rowData);
        const Outcome outcome = load(rowData.string());
        EXPECT_EQ(outcome.error, row.error);
        EXPECT_EQ(outcome.glyph, std::uint8_t(row.glyph));
    }
}

TEST_F(InstalledFilesTest, WithoutADataFolderOnlyTheCurrentDirectoryCounts) {
    writeFile(data / "ZOVIVAV.DAT", oneCellPicture('I'));
    EXPECT_EQ(load(std::nullopt).error, 53);
}

TEST_F(InstalledFilesTest, OnlyANameInTheCurrentDirectoryFallsBack) {
    writeFile(data / "ZOVIVAV.DAT", oneCellPicture('I'));
    fs::create_directory(root / "elsewhere");
    InstalledFiles files(data.string());
    const OpenResult elsewhere =
        files.openForReading((root / "elsewhere" / "ZOVIVAV.DAT").string(), ShareMode::DenyWrite);
    EXPECT_FALSE(elsewhere.handle);
    EXPECT_EQ(elsewhere.fault.error, DosError::FileNotFound);
    const OpenResult current = files.openForReading(
        files.joinPath(files.currentDirectory(), "ZOVIVAV.DAT"), ShareMode::DenyWrite);
    EXPECT_TRUE(current.handle);
}

TEST(InstalledDataDirectory, IsTheRelativePathFromTheExecutablesFolder) {
    EXPECT_EQ(dataDirectoryOf("/usr/games/oxu-intro", "../share/oxu-intro"),
              "/usr/share/oxu-intro");
    EXPECT_EQ(dataDirectoryOf("/home/u/moved/bin/oxu-intro", "../share/oxu-intro"),
              "/home/u/moved/share/oxu-intro");
    EXPECT_EQ(dataDirectoryOf("/opt/x/bin/oxu-intro", "data"), "/opt/x/bin/data");
    EXPECT_EQ(dataDirectoryOf("/opt/x/bin/oxu-intro", "/srv/oxu"), "/srv/oxu");
    EXPECT_EQ(dataDirectoryOf("/opt/x/bin/oxu-intro", "./../../share//./oxu-intro/"),
              "/opt/share/oxu-intro");
    EXPECT_EQ(dataDirectoryOf("/oxu-intro", "../../share"), "/share") << "no higher than the root";
}

}  // namespace
}  // namespace oxu::platform
