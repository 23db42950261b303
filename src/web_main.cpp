// oxu-intro in a web page: the intro on the web machine, run after run.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

#include "console/ScreenPicture.h"
#include "fatal/ExitCode.h"
#include "frame/Program.h"
#include "intro/IntroSequence.h"
#include "platform/web/BrowserPage.h"
#include "platform/web/WebMachine.h"

namespace {

// The artwork alone, as its file puts it into display memory, until the visitor plays.
// Without the file the screen stays blank: the run will tell what is wrong.
void showArtwork(const char* name) {
    oxu::platform::web::WebMachine machine;
    std::vector<std::uint8_t> file;
    if (std::FILE* in = std::fopen(name, "rb")) {
        std::uint8_t buffer[4096];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, in))
            file.insert(file.end(), buffer, buffer + n);
        std::fclose(in);
    }
    if (file.size() >= oxu::console::pictureHeaderSize) {
        const oxu::console::PictureHeader header = oxu::console::decodePictureHeader(
            std::span<const std::uint8_t, oxu::console::pictureHeaderSize>(
                file.data(), oxu::console::pictureHeaderSize));
        const std::span<const std::uint8_t> bytes =
            std::span(file).subspan(oxu::console::pictureHeaderSize);
        machine.pc().writeMemory(header.target,
                                 bytes.first(std::min<std::size_t>(bytes.size(), header.length)));
    }
    machine.showStill();
}

}  // namespace

int main() {
    oxu_page_start();
    if (oxu_page_starts_still()) {
        oxu_page_fetch_files();
        showArtwork("ZOVIVAV.DAT");
    }
    for (;;) {
        // Each run finds the files as the site has them now.
        oxu_page_fetch_files();
        oxu::platform::web::WebMachine machine;
        int exitCode = oxu::exitcode::failure;
        try {
            exitCode = oxu::frame::runProgram(machine.pc(), oxu::intro::IntroSequence);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "oxu-intro: %s\n", error.what());
        }
        machine.showEnd(exitCode);
    }
}
