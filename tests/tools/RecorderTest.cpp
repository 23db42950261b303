#include "tools/Recorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "PngReading.h"
#include "RecordSupport.h"
#include "ScratchDirectory.h"
#include "tools/PictureFile.h"
#include "tools/RecordArguments.h"
#include "tools/ToolFiles.h"

namespace oxu::tools {
namespace {

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

Outcome record(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    Outcome outcome;
    outcome.code = runRecorder(args, out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

struct BadArguments {
    const char* name;
    std::vector<std::string> args;
    std::string named;  // what the message must name
};
void PrintTo(const BadArguments& b, std::ostream* os) {
    *os << b.name;
}

class Recorder : public ::testing::TestWithParam<BadArguments> {};

TEST_P(Recorder, RefusesABadArgumentWithExit2AndOneLineNamingIt) {
    const Outcome outcome = record(GetParam().args);
    EXPECT_EQ(outcome.code, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(GetParam().named), std::string::npos) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Recorder,
    ::testing::Values(
        BadArguments{"UnknownCommand", {"film", "out.gif"}, "'film'"},
        BadArguments{"UnknownCommandWithAControl", {"\x1b]0;x\a"}, "'\\x1b]0;x\\x07'"},
        BadArguments{"SnapshotWithoutMoment", {"snapshot", "out.png"}, "--at"},
        BadArguments{"MomentNotANumber", {"snapshot", "--at", "soon", "out.png"}, "--at 'soon'"},
        BadArguments{"MomentBeforeTheStart", {"snapshot", "--at=-1", "out.png"}, "--at '-1'"},
        BadArguments{"MomentNotFinite", {"snapshot", "--at", "nan", "out.png"}, "--at 'nan'"},
        BadArguments{"EscPastAnHour", {"gif", "--esc", "3601", "out.gif"}, "--esc '3601'"},
        BadArguments{"OptionWithoutValue", {"gif", "--esc"}, "'--esc' needs a value"},
        BadArguments{"ScaleZero", {"gif", "--scale", "0", "out.gif"}, "--scale '0'"},
        BadArguments{
            "ScalePastEight", {"snapshot", "--at=1", "--scale=9", "out.png"}, "--scale '9'"},
        BadArguments{"ScaleNotWhole", {"gif", "--scale=1.5", "out.gif"}, "--scale '1.5'"},
        BadArguments{"FlagWithValue", {"gif", "--loop=yes", "out.gif"}, "'--loop'"},
        BadArguments{"ScaleOfACast", {"cast", "--scale", "2", "out.cast"}, "'--scale'"},
        BadArguments{"LoopOfACast", {"cast", "--loop", "out.cast"}, "'--loop'"},
        BadArguments{"EmptyPictureName", {"cast", "--picture=", "out.cast"}, "--picture"},
        BadArguments{"NoOutput", {"gif"}, "output file"},
        BadArguments{"EmptyOutputName", {"cast", ""}, "output file name is empty"},
        BadArguments{"TwoOutputs", {"gif", "a.gif", "b.gif"}, "'b.gif'"},
        // Control bytes are shown escaped: the message stays one line and sends the
        // terminal no sequence of the argument's.
        BadArguments{"ControlBytesInAWord",
                     {"gif", "--esc", "1\n\x1b[2J\t", "out.gif"},
                     "--esc '1\\n\\x1b[2J\\t'"},
        BadArguments{"MomentTwice",
                     {"snapshot", "--at", "16", "--at", "17", "out.png"},
                     "'--at' given twice"},
        BadArguments{"FlagTwice", {"webp", "--loop", "--loop", "out.webp"}, "'--loop' given twice"},
        BadArguments{"PictureAndNone",
                     {"gif", "--no-picture", "--picture=A.DAT", "out.gif"},
                     "'--no-picture'"},
        BadArguments{"MissingPicture",
                     {"webp", "--picture", "/nonexistent-directory/NONE.DAT", "out.webp"},
                     "/nonexistent-directory/NONE.DAT: cannot open"},
        BadArguments{
            "LoopOfASnapshot", {"snapshot", "--at", "1", "--loop", "out.png"}, "'--loop'"}),
    [](const auto& info) { return std::string(info.param.name); });

// The scale runs from 1 to 8: both ends are taken (past them: the table above).
TEST(RecorderCommandLine, TheScaleRunsFromOneToEight) {
    for (const RecordCommand command :
         {RecordCommand::Snapshot, RecordCommand::Gif, RecordCommand::Webp})
        for (const int scale : {1, 8}) {
            const std::vector<std::string> args = {"--at=1", "--scale", std::to_string(scale),
                                                   "out"};
            const ParsedArguments parsed =
                parseRecordArguments(command, command == RecordCommand::Snapshot
                                                  ? std::span<const std::string>(args)
                                                  : std::span<const std::string>(args).subspan(1));
            EXPECT_EQ(parsed.error, "") << commandName(command) << " " << scale;
            EXPECT_EQ(parsed.arguments.scale, scale);
        }
}

// Every command, when its output cannot take the bytes, or cannot be made at all.
TEST(RecorderCommandLine, AnOutputThatCannotBeWrittenIsExit2NamingIt) {
    const ScratchDirectory scratch;
    const std::string picture = std::getenv("OXU_PICTURE");
    const std::string full = (scratch.path() / "full").string();
    std::filesystem::create_symlink("/dev/full", full);
    for (const std::string& out : {std::string("/nonexistent-directory/out"), full}) {
        const std::string why = out == full ? "No space left on device" : "No such file";
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"cast", "--esc", "0", "--picture", picture, out},
              {"gif", "--esc", "0", "--picture", picture, out},
              {"webp", "--esc", "0", "--picture", picture, out},
              {"snapshot", "--at", "0", "--picture", picture, out},
              {"picture", picture, out}}) {
            SCOPED_TRACE(args[0] + " " + out);
            const Outcome outcome = record(args);
            EXPECT_EQ(outcome.code, 2);
            EXPECT_NE(outcome.err.find(out + ": cannot write: " + why), std::string::npos)
                << outcome.err;
            EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        }
    }
    EXPECT_TRUE(std::filesystem::is_symlink(full)) << "the link to the device is kept";
}

// An output that names a file the command reads (by its name, a link or a second name)
// is refused before anything is made, and the file stays as it was.
TEST(RecorderCommandLine, AnOutputThatIsAnInputIsExit2AndTheInputKept) {
    const ScratchDirectory scratch;
    const std::filesystem::path picture = scratch.path() / "ZOVIVAV.DAT";
    std::filesystem::copy_file(std::getenv("OXU_PICTURE"), picture);
    const std::vector<std::uint8_t> original = readFileBytes(picture);
    const std::string link = (scratch.path() / "link.png").string();
    std::filesystem::create_symlink(picture, link);
    const std::string second = (scratch.path() / "second.png").string();
    std::filesystem::create_hard_link(picture, second);
    const std::string p = picture.string();
    for (const std::vector<std::string>& args : {std::vector<std::string>{"picture", p, p},
                                                 {"picture", p, link},
                                                 {"picture", p, second},
                                                 {"snapshot", "--at", "1", "--picture", p, p},
                                                 {"gif", "--picture", p, link},
                                                 {"cast", "--picture=" + p, second}}) {
        SCOPED_TRACE(args[0] + " " + args.back());
        const Outcome outcome = record(args);
        EXPECT_EQ(outcome.code, 2);
        EXPECT_NE(outcome.err.find(args.back() + ": cannot write: it is the input " + p),
                  std::string::npos)
            << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    }
    EXPECT_EQ(readFileBytes(picture), original);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// An input named that is no regular file, or far too large, is refused before it is
// read, as a bad argument: it neither blocks (a FIFO nobody writes), nor grows without
// end (a device), nor ends the program (a directory).
TEST(RecorderCommandLine, AnInputThatIsNoRegularFileOfBoundedSizeIsExit2NamingIt) {
    const ScratchDirectory scratch;
    const std::string fifo = (scratch.path() / "FIFO.DAT").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = (scratch.path() / "HUGE.DAT").string();
    { std::ofstream create(huge); }
    std::filesystem::resize_file(huge, largestInputFile + 1);  // sparse: no disk taken
    const std::string out = (scratch.path() / "out.png").string();
    for (const std::string& input :
         {scratch.path().string(), fifo, std::string("/dev/zero"), huge}) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"picture", input, out},
              std::vector<std::string>{"snapshot", "--at", "1", "--picture", input, out}}) {
            SCOPED_TRACE(args[0] + " " + input);
            const Outcome outcome = record(args);
            EXPECT_EQ(outcome.code, 2);
            EXPECT_NE(outcome.err.find(input + ": "), std::string::npos) << outcome.err;
            EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
    // A name with a line end in it is named on one line all the same.
    const std::filesystem::path twoLines = scratch.path() / "two\nlines";
    std::filesystem::create_directory(twoLines);
    const Outcome outcome = record({"picture", twoLines.string(), out});
    EXPECT_EQ(outcome.code, 2);
    EXPECT_NE(outcome.err.find("two\\nlines: is a directory"), std::string::npos) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
}

TEST(RecorderCommandLine, HelpAndVersionGoToStandardOutput) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"},
                                               {"snapshot", "--help"},
                                               {"gif", "--help"},
                                               {"webp", "--help"},
                                               {"cast", "-h"},
                                               {"picture", "--help"}}) {
        const Outcome outcome = record(args);
        EXPECT_EQ(outcome.code, 0) << args[0];
        EXPECT_EQ(outcome.out.rfind("usage: oxu-record ", 0), 0u) << outcome.out;
        EXPECT_EQ(outcome.err, "");
    }
    EXPECT_NE(record({"--help"}).out.find("The manual: man 1 oxu-record\n"), std::string::npos);
    const Outcome version = record({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "oxu-record 1.0\n");
    EXPECT_EQ(record({}).code, 2);
}

TEST(RecorderCommandLine, ASnapshotWithoutThePictureShowsTheIntrosReport) {
    const ScratchDirectory scratch;
    const std::string out = (scratch.path() / "report.png").string();
    const Outcome outcome = record({"snapshot", "--at", "1", "--esc", "2", "--no-picture", out});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    const auto image = readPng(out);
    ASSERT_TRUE(image);
    // Some pixel is lit in light grey, the colour DOS writes the report in; none is in
    // any other colour than that and black.
    bool lit = false;
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x) {
            const Rgb c = image->at(x, y);
            ASSERT_TRUE(c == (Rgb{170, 170, 170}) || c == Rgb{}) << x << "," << y;
            lit = lit || c != Rgb{};
        }
    EXPECT_TRUE(lit);
}

}  // namespace
}  // namespace oxu::tools
