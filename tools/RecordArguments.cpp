#include "tools/RecordArguments.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "tools/GifAnimation.h"
#include "tools/ToolError.h"

namespace oxu::tools {
namespace {

enum class Option : std::uint8_t { At, Esc, Scale, Picture, NoPicture, Loop };

struct KnownOption {
    Option option;
    std::string_view name;
    bool takesValue;
};

constexpr KnownOption options[] = {
    {Option::At, "--at", true},
    {Option::Esc, "--esc", true},
    {Option::Scale, "--scale", true},
    {Option::Picture, "--picture", true},
    {Option::NoPicture, "--no-picture", false},
    {Option::Loop, "--loop", false},
};

bool accepts(RecordCommand command, Option option) {
    switch (option) {
        case Option::At:
            return command == RecordCommand::Snapshot;
        case Option::Scale:
            return command != RecordCommand::Cast;
        case Option::Loop:
            return command == RecordCommand::Gif || command == RecordCommand::Webp;
        case Option::Esc:
        case Option::Picture:
        case Option::NoPicture:
            return true;
    }
    return false;
}

// Seconds from the start of the run, taken to the nearest hundredth.
std::optional<Hundredths> parseSeconds(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    if (value < 0 || value > longestRun.seconds()) return std::nullopt;
    return Hundredths{std::llround(value * 100)};
}

std::optional<int> parseScale(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < 1 || value > largestScale)
        return std::nullopt;
    return value;
}

// Applies one option's value; the error, if any.
std::string apply(RecordArguments& arguments, Option option, std::string_view name,
                  std::string_view value) {
    const auto badSeconds = [&] {
        return std::string(name) + " " + quotedWord(value) +
               ": not a number of seconds from 0 to " + std::to_string(longestRun.count / 100);
    };
    switch (option) {
        case Option::At:
            if (const auto at = parseSeconds(value)) {
                arguments.at = *at;
                return {};
            }
            return badSeconds();
        case Option::Esc:
            if (const auto esc = parseSeconds(value)) {
                arguments.esc = *esc;
                return {};
            }
            return badSeconds();
        case Option::Scale:
            if (const auto scale = parseScale(value)) {
                arguments.scale = *scale;
                return {};
            }
            return std::string(name) + " " + quotedWord(value) + ": not a whole number from 1 to " +
                   std::to_string(largestScale);
        case Option::Picture:
            if (value.empty()) return std::string(name) + ": the file name is empty";
            arguments.picture = std::filesystem::path(value);
            return {};
        case Option::NoPicture:
            arguments.noPicture = true;
            return {};
        case Option::Loop:
            arguments.loop = true;
            return {};
    }
    return {};
}

}  // namespace

std::string_view commandName(RecordCommand command) {
    for (const RecordCommandName& known : recordCommands)
        if (known.command == command) return known.name;
    return "";
}

std::optional<RecordCommand> recordCommandNamed(std::string_view word) {
    for (const RecordCommandName& known : recordCommands)
        if (known.name == word) return known.command;
    return std::nullopt;
}

std::string commandHelp(RecordCommand command) {
    const std::string esc = std::to_string(defaultEsc.count / 100) + "." +
                            std::to_string(defaultEsc.count % 100 / 10) +
                            std::to_string(defaultEsc.count % 10);
    std::string text = "usage: oxu-record " + std::string(commandName(command)) + " ";
    switch (command) {
        case RecordCommand::Snapshot:
            text +=
                "--at SECONDS [--esc SECONDS] [--scale N] "
                "[--picture FILE | --no-picture] OUT.png\n"
                "The screen at one moment of the intro's run as a PNG: 9x16 cells, 720x400\n"
                "pixels times N, the palette registers and the blink phase of that moment.\n"
                "  --at SECONDS     the moment, counted from the start of the run (past its\n"
                "                   end: the screen the run left)\n";
            break;
        case RecordCommand::Gif:
            text +=
                "[--esc SECONDS] [--scale N] [--loop] [--picture FILE | "
                "--no-picture] "
                "OUT.gif\n"
                "The whole run as an animated GIF with its own timing and colours, ending on\n"
                "the credits.\n";
            break;
        case RecordCommand::Webp:
            text +=
                "[--esc SECONDS] [--scale N] [--loop] [--picture FILE | "
                "--no-picture] "
                "OUT.webp\n"
                "The whole run as an animated WebP, every image exact (lossless), with its own\n"
                "timing and colours, ending on the credits.\n";
            break;
        case RecordCommand::Cast:
            text +=
                "[--esc SECONDS] [--picture FILE | --no-picture] OUT.cast\n"
                "The whole run as an asciicast v2 recording: the bytes the intro sends to an\n"
                "80x25 terminal with direct colour and UTF-8, stamped with the run's clock.\n";
            break;
    }
    text += "  --esc SECONDS    when Esc is pressed (default " + esc +
            ": while the marquee's first\n"
            "                   pass shows its last frame)\n";
    if (command != RecordCommand::Cast)
        text += "  --scale N        each pixel drawn N x N, N from 1 to " +
                std::to_string(largestScale) + " (default 1)\n";
    if (command == RecordCommand::Gif || command == RecordCommand::Webp)
        text += "  --loop           repeat forever, holding the credits " +
                std::to_string(loopHold.count / 100) + " s (default: play once)\n";
    text +=
        "  --picture FILE   the artwork picture file (default: the one shipped with\n"
        "                   oxu-record); one that fails to load records the intro's report\n"
        "  --no-picture     the run finds no picture file: it records the intro's report\n"
        "Seconds are taken to the hundredth; the run starts at 0.\n";
    return text;
}

ParsedArguments parseRecordArguments(RecordCommand command, std::span<const std::string> args) {
    ParsedArguments parsed;
    RecordArguments& arguments = parsed.arguments;
    bool atGiven = false;
    bool optionsEnded = false;
    std::vector<Option> given;
    std::optional<std::string> output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view word = args[i];
        if (optionsEnded || !word.starts_with("-") || word == "-") {
            if (output) {
                parsed.error = "unexpected argument " + quotedWord(word) + " after the output file";
                return parsed;
            }
            output = std::string(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word == "--help" || word == "-h") {
            arguments.help = true;
            return parsed;
        }
        const std::size_t equals = word.find('=');
        const std::string_view name = word.substr(0, equals);
        const KnownOption* known = nullptr;
        for (const KnownOption& s : options)
            if (s.name == name) known = &s;
        if (!known || !accepts(command, known->option)) {
            parsed.error = "unknown option " + quotedWord(name);
            return parsed;
        }
        if (std::find(given.begin(), given.end(), known->option) != given.end()) {
            parsed.error = "option " + quotedWord(name) + " given twice";
            return parsed;
        }
        given.push_back(known->option);
        std::string_view value;
        if (!known->takesValue) {
            if (equals != std::string_view::npos) {
                parsed.error = "option " + quotedWord(name) + " takes no value";
                return parsed;
            }
        } else if (equals != std::string_view::npos) {
            value = word.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            parsed.error = "option " + quotedWord(name) + " needs a value";
            return parsed;
        }
        parsed.error = apply(arguments, known->option, name, value);
        if (!parsed.error.empty()) return parsed;
        atGiven = atGiven || known->option == Option::At;
    }
    if (arguments.picture && arguments.noPicture) {
        parsed.error = "'--picture' and '--no-picture' together";
    } else if (command == RecordCommand::Snapshot && !atGiven) {
        parsed.error = "the moment is missing: --at SECONDS";
    } else if (!output) {
        parsed.error = "the output file is missing";
    } else if (output->empty()) {
        parsed.error = "the output file name is empty";
    } else {
        arguments.output = *output;
    }
    return parsed;
}

}  // namespace oxu::tools
