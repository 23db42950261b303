#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/Console.h"
#include "fatal/FatalError.h"
#include "frame/Program.h"
#include "simulation/SimulatedPc.h"

namespace oxu::console {
namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::CriticalError;
using platform::DosError;
using platform::FileFault;
using simulation::SimulatedFile;
using simulation::SimulatedPc;

constexpr char picturePath[] = "C:\\OXU\\ZOVIVAV.DAT";
constexpr std::uint32_t colourTextStart = 0xB8000;
constexpr std::uint32_t colourTextEnd = 0xC0000;

Bytes header(std::uint8_t marker, std::uint16_t segment, std::uint16_t offset,
             std::uint16_t length) {
    return {marker,
            std::uint8_t(segment),
            std::uint8_t(segment >> 8),
            std::uint8_t(offset),
            std::uint8_t(offset >> 8),
            std::uint8_t(length),
            std::uint8_t(length >> 8)};
}

// Picture bytes that differ from a blank screen almost everywhere.
Bytes pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t k = 0; k < size; ++k)
        bytes[k] = std::uint8_t(k * 37 + k / 256 + 0x41);
    return bytes;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(to));
}

// A test name from a case's description.
template <typename Param>
std::string caseName(const ::testing::TestParamInfo<Param>& info) {
    std::string name;
    for (const char ch : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

Bytes blankScreen() {
    Bytes cells(4000);
    for (std::size_t i = 0; i < cells.size(); i += 2) {
        cells[i] = 0x20;
        cells[i + 1] = 0x07;
    }
    return cells;
}

// The screen as the driver's clearScreen leaves it, with a loader to try on it.
struct ClearedScreen {
    explicit ClearedScreen(const simulation::SimulatedPcConfig& config = {})
        : machine(config), console(machine.pc()) {
        console.screen().probeDisplay();
        console.clearScreen();
    }

    Bytes shown() const {
        return Bytes(machine.pc().shownCells().begin(), machine.pc().shownCells().end());
    }
    // Display memory B0000h-BFFFFh followed by the BIOS data area.
    Bytes memory() {
        Bytes all(platform::Pc::displayMemorySize);
        for (std::uint32_t i = 0; i < all.size(); ++i)
            all[i] = machine.pc().displayByte(platform::Pc::displayMemoryStart + i);
        Bytes bios(platform::Pc::biosDataSize);
        machine.pc().readMemory({0x40, 0}, bios);
        return concat(all, bios);
    }
    std::optional<fatal::ErrorNumber> load(std::string_view name = "ZOVIVAV.DAT") {
        try {
            console.loadPicture(name);
        } catch (const fatal::FatalError& e) {
            return e.number();
        }
        return std::nullopt;
    }

    SimulatedPc machine;
    Console console;
};

// --- Files of every shape ------------------------------------------------------------

struct FileCase {
    const char* name;
    Bytes file;
    std::optional<std::uint16_t> error;  // the code the load ends with, if any
    // The data bytes [shownFrom, shownTo) stand on the shown page from its first cell
    // on; the rest of it stays blank.
    std::size_t shownFrom = 0;
    std::size_t shownTo = 0;
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<FileCase> fileCases() {
    const Bytes art = pattern(4000);
    const Bytes twoPages = pattern(8000);
    return {
        {"complete", concat(header(0xFD, 0xB800, 0, 4000), art), {}, 0, 4000},
        {"other marker", concat(header(0x00, 0xB800, 0, 4000), art), {}, 0, 4000},
        {"length 0", concat(header(0xFD, 0xB800, 0, 0), art), {}, 0, 0},
        {"4100 bytes",
         concat(concat(header(0xFD, 0xB800, 0, 4000), art), Bytes(93, 0xEE)),
         {},
         0,
         4000},
        {"5 bytes", slice(header(0xFD, 0xB800, 0, 4000), 0, 5), 54, 0, 0},
        {"header only", header(0xFD, 0xB800, 0, 4000), 54, 0, 0},
        {"4000 announced, 2000 present", concat(header(0xFD, 0xB800, 0, 4000), slice(art, 0, 2000)),
         54, 0, 2000},
        {"aimed at the BIOS data area", concat(header(0xFD, 0x0040, 0, 256), art), {}, 0, 0},
        {"aimed at monochrome memory", concat(header(0xFD, 0xB000, 0, 4000), art), {}, 0, 0},
        {"aimed at low memory", concat(header(0xFD, 0x0000, 0, 4000), art), {}, 0, 0},
        {"starting below the colour text memory",
         concat(header(0xFD, 0xB000, 0x7F00, 4000), art),
         {},
         256,
         4000},
        {"starting below it and short",
         concat(header(0xFD, 0xB000, 0x7F00, 4000), slice(art, 0, 2000)), 54, 256, 2000},
        {"running past the page into the next",
         concat(header(0xFD, 0xB800, 0, 8000), twoPages),
         {},
         0,
         4000},
        {"running past the end of the colour text memory",
         concat(header(0xFD, 0xB800, 0x7E0C, 4000), art),
         {},
         0,
         0},
        {"aimed at the last page", concat(header(0xFD, 0xBF00, 0x000C, 4000), art), {}, 0, 0},
    };
}

class PictureFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(PictureFiles, GoOnlyIntoColourTextMemoryWithTheirError) {
    const FileCase& c = GetParam();
    ClearedScreen s;
    s.machine.addFile(picturePath, c.file);
    const Bytes before = s.memory();

    const auto error = s.load();

    if (c.error) {
        ASSERT_TRUE(error) << "the load returned";
        EXPECT_EQ(error->value, 0x1000 | *c.error);
    } else {
        EXPECT_FALSE(error) << "error " << error->value;
    }
    Bytes expected = blankScreen();
    const Bytes data = c.file.size() > 7 ? slice(c.file, 7, c.file.size()) : Bytes{};
    std::copy(data.begin() + std::ptrdiff_t(c.shownFrom), data.begin() + std::ptrdiff_t(c.shownTo),
              expected.begin());
    EXPECT_EQ(s.shown(), expected);

    // Data byte k belongs at segment * 16 + offset + k; only those that arrived and land in
    // B8000h-BFFFFh change anything, in display memory or in the BIOS data area.
    Bytes model = before;
    const std::uint32_t target =
        std::uint32_t(c.file[1] | c.file[2] << 8) * 16 + std::uint32_t(c.file[3] | c.file[4] << 8);
    const std::size_t length = c.file.size() >= 7 ? std::size_t(c.file[5] | c.file[6] << 8) : 0;
    for (std::size_t k = 0; k < std::min(length, data.size()); ++k) {
        const std::uint32_t linear = target + std::uint32_t(k);
        if (linear >= colourTextStart && linear < colourTextEnd)
            model[linear - platform::Pc::displayMemoryStart] = data[k];
    }
    EXPECT_EQ(s.memory(), model);

    EXPECT_EQ(s.machine.openFiles(), 0u);
    EXPECT_EQ(s.console.screen().cursorRow(), 1);
    EXPECT_EQ(s.console.screen().cursorColumn(), 1);
    EXPECT_EQ(s.console.screen().foreground(), 7);
}

INSTANTIATE_TEST_SUITE_P(LoadPicture, PictureFiles, ::testing::ValuesIn(fileCases()),
                         caseName<FileCase>);

// --- Situations where the file cannot be loaded ----------------------------------------

struct FailureCase {
    const char* name;
    std::optional<SimulatedFile> file;  // at C:\OXU\ZOVIVAV.DAT
    std::uint16_t error;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

FileFault dos(DosError e) {
    return {e, std::nullopt};
}
FileFault crit(CriticalError e) {
    return {DosError::None, e};
}

std::vector<FailureCase> failureCases() {
    const Bytes good = concat(header(0xFD, 0xB800, 0, 4000), pattern(4000));
    auto openFails = [&](FileFault f) { return SimulatedFile{good, f, {}}; };
    auto readFails = [&](FileFault f, std::size_t from = 0) {
        return SimulatedFile{good, {}, f, from};
    };
    return {
        {"no such file", std::nullopt, 53},
        {"open refused for want of a handle", openFails(dos(DosError::TooManyOpenFiles)), 53},
        {"path not found", openFails(dos(DosError::PathNotFound)), 76},
        {"sharing violation", openFails(dos(DosError::SharingViolation)), 70},
        {"lock violation", openFails(dos(DosError::LockViolation)), 70},
        {"access denied", openFails(dos(DosError::AccessDenied)), 75},
        {"drive not ready at the open", openFails(crit(CriticalError::DriveNotReady)), 71},
        {"unknown media at the open", openFails(crit(CriticalError::UnknownMedia)), 72},
        {"unknown unit at the open", openFails(crit(CriticalError::UnknownUnit)), 68},
        {"write protection at the open", openFails(crit(CriticalError::WriteProtect)), 70},
        {"critical sharing violation", openFails(crit(CriticalError::SharingViolation)), 70},
        {"critical lock violation", openFails(crit(CriticalError::LockViolation)), 70},
        {"general failure at the open", openFails(crit(CriticalError::GeneralFailure)), 57},
        {"sector not found at the open", openFails(crit(CriticalError::SectorNotFound)), 57},
        {"header read refused", readFails(dos(DosError::AccessDenied)), 54},
        {"drive not ready at the header", readFails(crit(CriticalError::DriveNotReady)), 71},
        {"data read refused", readFails(dos(DosError::AccessDenied), 7), 54},
        {"read fault in the data", readFails(crit(CriticalError::ReadFault), 7), 57},
        {"unknown media in the data", readFails(crit(CriticalError::UnknownMedia), 7), 72},
        {"lock violation in the data", readFails(crit(CriticalError::LockViolation), 7), 70},
    };
}

class PictureFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PictureFailures, EndTheRunWithTheirCodeOnTheBlankScreen) {
    const FailureCase& c = GetParam();
    ClearedScreen s;
    if (c.file) s.machine.addFile(picturePath, *c.file);

    const auto error = s.load();

    ASSERT_TRUE(error) << "the load returned";
    EXPECT_EQ(error->value, 0x1000 | c.error);
    EXPECT_EQ(s.shown(), blankScreen());
    const bool critical = c.file && (c.file->openFault.critical || c.file->readFault.critical);
    // A critical error leaves the file to the shutdown; every other failure closes it.
    if (!critical) {
        EXPECT_EQ(s.machine.openFiles(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(LoadPicture, PictureFailures, ::testing::ValuesIn(failureCases()),
                         caseName<FailureCase>);

// --- Where the file is looked for and how it is opened --------------------------------

TEST(LoadPicture, LooksOnlyInTheCurrentDirectoryUnderTheUpperCasedName) {
    simulation::SimulatedPcConfig config;
    config.currentDirectory = "D:\\ART\\INTRO";
    config.currentDrive = 3;
    ClearedScreen s(config);
    s.machine.addFile("D:\\ART\\ZOVIVAV.DAT", concat(header(0xFD, 0xB800, 0, 2), Bytes{'X', 0x1F}));
    s.machine.addFile(picturePath, concat(header(0xFD, 0xB800, 0, 2), Bytes{'X', 0x1F}));

    const auto error = s.load("zovivav.dat");

    ASSERT_TRUE(error);
    EXPECT_EQ(error->value, 0x1000 | 53);
    EXPECT_EQ(s.machine.openedPaths(), std::vector<std::string>{"D:\\ART\\INTRO\\ZOVIVAV.DAT"});
}

TEST(LoadPicture, GoneCurrentDirectoryIsPathNotFound) {
    ClearedScreen s;
    s.machine.removeCurrentDirectory();
    const auto error = s.load();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->value, 0x1000 | 76);
}

TEST(LoadPicture, AsksForDenyWriteFromDos3On) {
    const std::pair<platform::DosVersion, platform::ShareMode> versions[] = {
        {{2, 10}, platform::ShareMode::Compatibility},
        {{2, 11}, platform::ShareMode::Compatibility},
        {{3, 0}, platform::ShareMode::DenyWrite},
        {{6, 22}, platform::ShareMode::DenyWrite},
    };
    for (const auto& [version, mode] : versions) {
        simulation::SimulatedPcConfig config;
        config.dosVersion = version;
        ClearedScreen s(config);
        s.machine.addFile(picturePath, header(0xFD, 0xB800, 0, 0));
        EXPECT_FALSE(s.load());
        EXPECT_EQ(s.machine.openedShareModes(), std::vector{mode})
            << "DOS " << int(version.major) << "." << int(version.minor);
    }
}

TEST(LoadPicture, ShowsThePictureInOneStepAndLeavesCursorColoursAndPaletteAlone) {
    ClearedScreen s;
    const Bytes art = pattern(4000);
    s.machine.addFile(picturePath, concat(header(0xFD, 0xB800, 0, 4000), art));
    const std::size_t eventsBefore = s.machine.record().events().size();

    ASSERT_FALSE(s.load());

    const auto& events = s.machine.record().events();
    ASSERT_EQ(events.size(), eventsBefore + 1);
    EXPECT_EQ(events.back().kind, platform::DisplayChangeKind::Memory);
    EXPECT_EQ(events.back().linear, colourTextStart);
    EXPECT_EQ(events.back().bytes, art);
    EXPECT_EQ(s.machine.pc().hardwareCursor(), (platform::BiosPosition{0, 0}));
}

// --- Through the whole program ----------------------------------------------------------

void clearAndLoad(Console& console) {
    console.clearScreen();
    console.loadPicture("ZOVIVAV.DAT");
}

// Through the program: the report names the failure, what arrived of the picture stays
// behind it, and the shutdown leaves no file open, also when a critical error left the
// close to it.
TEST(LoadPictureRun, FailuresReportTheirCodeAndLeaveNoFileOpen) {
    const Bytes art = pattern(4000);
    Bytes halfShown = blankScreen();
    std::copy(art.begin(), art.begin() + 2000, halfShown.begin());
    struct Case {
        const char* name;
        Bytes bytes;
        FileFault readFault;
        std::size_t readFaultFrom;
        const char* report;
        Bytes screen;
    };
    const std::vector<Case> cases = {
        {"short data",
         concat(header(0xFD, 0xB800, 0, 4000), slice(art, 0, 2000)),
         {},
         0,
         "\r\nBad file mode in module ",
         halfShown},
        {"critical error in the data", concat(header(0xFD, 0xB800, 0, 4000), art),
         crit(CriticalError::DriveNotReady), 7, "\r\nDisk not ready in module ", blankScreen()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        simulation::SimulatedPcConfig config;
        config.outputIsConsole = false;
        SimulatedPc machine(config);
        SimulatedFile file;
        file.bytes = k.bytes;
        file.readFault = k.readFault;
        file.readFaultFrom = k.readFaultFrom;
        machine.addFile(picturePath, file);

        EXPECT_EQ(frame::runProgram(machine.pc(), clearAndLoad), exitcode::failure);

        EXPECT_EQ(Bytes(machine.pc().shownCells().begin(), machine.pc().shownCells().end()),
                  k.screen);
        const std::string out(machine.standardOutput().begin(), machine.standardOutput().end());
        EXPECT_EQ(out.rfind(k.report, 0), 0u) << out;
        EXPECT_EQ(machine.openFiles(), 0u);
    }
}

}  // namespace
}  // namespace oxu::console
