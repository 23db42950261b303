// oxu-record: records the intro, run on the simulated PC, as pictures, an animated GIF
// or a terminal recording, and renders picture files.
#include <iostream>
#include <string>
#include <vector>

#include "tools/Recorder.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return oxu::tools::runRecorder(args, std::cout, std::cerr);
}
