// oxu-record: renders what the intro shows to image files, one subcommand a kind of input.
#include <array>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/PictureCommand.h"

namespace {

struct Subcommand {
    std::string_view name;
    std::string_view synopsis;
    int (*run)(std::span<const std::string> args, std::ostream& err);
};

constexpr std::array subcommands = {
    Subcommand{"picture", "picture FILE OUT.png   render a picture file (80x25) as a PNG",
               oxu::tools::runPictureCommand},
};

int usage() {
    std::cerr << "usage: oxu-record COMMAND ARGS...\n";
    for (const Subcommand& command : subcommands)
        std::cerr << "  oxu-record " << command.synopsis << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::vector<std::string> args(argv + 2, argv + argc);
    for (const Subcommand& command : subcommands)
        if (command.name == argv[1]) return command.run(args, std::cerr);
    std::cerr << "oxu-record: unknown command '" << argv[1] << "'\n";
    return usage();
}
