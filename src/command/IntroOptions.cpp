#include "command/IntroOptions.h"

#include "command/PrintableText.h"
#include "command/Version.h"
#include "intro/PictureFileName.h"

namespace oxu::command {

std::vector<std::string_view> wordsAfterName(int argc, const char* const* argv) {
    if (argc <= 1) return {};
    return {argv + 1, argv + argc};
}

IntroOptions parseIntroOptions(std::span<const std::string_view> args) {
    for (const std::string_view arg : args) {
        if (arg == "--help" || arg == "-h") return {IntroAction::Help, {}};
        if (arg == "--version") return {IntroAction::Version, {}};
        const std::string_view kind = arg.starts_with('-') ? "option" : "argument";
        return {IntroAction::Refuse, "oxu-intro: unknown " + std::string(kind) + " " +
                                         quotedWord(arg) + " (see oxu-intro --help)"};
    }
    return {};
}

std::string introHelp() {
    return "usage: oxu-intro [--help | --version]\n"
           "A DOS-era 80x25 colour text-mode intro, drawn in the terminal it is started\n"
           "in. Esc ends the roster marquee; the closing sweep and the credits follow.\n"
           "\n"
           "The artwork picture is " +
           std::string(intro::pictureFileName) +
           " in the current directory (any case of the\n"
           "name), else the one installed with the program.\n"
           "\n"
           "Environment:\n"
           "  OXU_TERMINAL_COLOURS  palette|direct|256|16|monochrome forces a colour mode\n"
           "\n"
           "The manual: man 6 oxu-intro\n";
}

std::string introVersion() {
    return "oxu-intro " + std::string(version) + "\n";
}

std::optional<IntroAnswer> answerIntroOptions(std::span<const std::string_view> args) {
    const IntroOptions options = parseIntroOptions(args);
    switch (options.action) {
        case IntroAction::Run:
            return std::nullopt;
        case IntroAction::Help:
            return IntroAnswer{exitcode::success, introHelp(), false};
        case IntroAction::Version:
            return IntroAnswer{exitcode::success, introVersion(), false};
        case IntroAction::Refuse:
            return IntroAnswer{exitcode::badArgument, options.error + "\n", true};
    }
    return std::nullopt;
}

}  // namespace oxu::command
