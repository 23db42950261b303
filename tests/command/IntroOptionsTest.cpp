// oxu-intro's command line: a run without words, --help and --version answered, every
// other word refused with one line.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "command/IntroOptions.h"

#ifndef OXU_PROJECT_VERSION
#error "OXU_PROJECT_VERSION: the project's version, as CMake has it"
#endif

namespace oxu::command {
namespace {

struct Answer {
    std::optional<int> code;
    std::string out, err;
};

Answer answer(std::vector<std::string_view> args) {
    const std::optional<IntroAnswer> a = answerIntroOptions(args);
    if (!a) return {};
    return {a->exitCode, a->toStandardError ? "" : a->text, a->toStandardError ? a->text : ""};
}

TEST(IntroOptions, EachCommandLineGetsItsAction) {
    struct Row {
        std::vector<std::string_view> args;
        IntroAction action;
    };
    const Row rows[] = {
        {{}, IntroAction::Run},
        {{"--help"}, IntroAction::Help},
        {{"-h"}, IntroAction::Help},
        {{"--version"}, IntroAction::Version},
        {{"--version", "--help"}, IntroAction::Version},
        {{"--help", "--bogus"}, IntroAction::Help},
        {{"--bogus", "--help"}, IntroAction::Refuse},
        {{"--Help"}, IntroAction::Refuse},
        {{"-help"}, IntroAction::Refuse},
        {{"--"}, IntroAction::Refuse},
        {{""}, IntroAction::Refuse},
        {{"ZOVIVAV.DAT"}, IntroAction::Refuse},
    };
    for (const Row& row : rows) {
        std::string words;
        for (const auto a : row.args)
            words.append("'").append(a).append("' ");
        SCOPED_TRACE(words);
        const IntroOptions options = parseIntroOptions(row.args);
        EXPECT_EQ(options.action, row.action);
        EXPECT_EQ(options.error.empty(), row.action != IntroAction::Refuse);
    }
}

TEST(IntroOptions, HelpAndVersionGoToStandardOutputAndEndWithZero) {
    const Answer help = answer({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    for (const char* part : {"usage: oxu-intro", "Esc", "ZOVIVAV.DAT", "current directory",
                             "installed", "OXU_TERMINAL_COLOURS", "man 6 oxu-intro"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;

    const Answer version = answer({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "oxu-intro " OXU_PROJECT_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

TEST(IntroOptions, AnUnknownWordIsOneLineOnStandardErrorAndExitTwo) {
    const Answer option = answer({"--colours=16"});
    EXPECT_EQ(option.code, 2);
    EXPECT_EQ(option.out, "");
    EXPECT_EQ(option.err, "oxu-intro: unknown option '--colours=16' (see oxu-intro --help)\n");
    const Answer word = answer({"picture"});
    EXPECT_EQ(word.code, 2);
    EXPECT_EQ(word.err, "oxu-intro: unknown argument 'picture' (see oxu-intro --help)\n");
    // A word that would set the window's title is named escaped: the terminal is sent
    // text, never the word's sequence.
    const Answer title = answer({"\x1b]0;x\a"});
    EXPECT_EQ(title.code, 2);
    EXPECT_EQ(title.err, "oxu-intro: unknown argument '\\x1b]0;x\\x07' (see oxu-intro --help)\n");
}

TEST(IntroOptions, ARunAnswersNothing) {
    const Answer run = answer({});
    EXPECT_FALSE(run.code);
    EXPECT_EQ(run.out + run.err, "");
}

TEST(IntroOptions, TheWordsAfterTheNameOfMainsArguments) {
    const char* argv[] = {"oxu-intro", "--help", nullptr};
    EXPECT_EQ(wordsAfterName(2, argv), (std::vector<std::string_view>{"--help"}));
    EXPECT_TRUE(wordsAfterName(1, argv).empty());
    const char* none[] = {nullptr};
    EXPECT_TRUE(wordsAfterName(0, none).empty()) << "a program started without even its name";
}

}  // namespace
}  // namespace oxu::command
