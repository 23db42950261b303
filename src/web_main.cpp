// oxu-intro in a web page: the intro on the web machine, run after run.
#include <cstdio>
#include <exception>

#include "console/PictureLoader.h"
#include "fatal/ExitCode.h"
#include "fatal/FatalError.h"
#include "frame/Program.h"
#include "intro/IntroSequence.h"
#include "intro/PictureFileName.h"
#include "platform/web/BrowserPage.h"
#include "platform/web/WebMachine.h"

namespace {

// The artwork alone, as the intro loads it into display memory, until the visitor plays.
// Without the file the screen stays as far as it came: the run will tell what is wrong.
void showArtwork() {
    oxu::platform::web::WebMachine machine;
    oxu::platform::Pc& pc = machine.pc();
    try {
        oxu::console::loadPicture(pc, pc, pc.dosVersion(), oxu::intro::pictureFileName);
    } catch (const oxu::fatal::FatalError&) {
    }
    machine.showStill();
}

}  // namespace

int main() {
    oxu_page_start();
    if (oxu_page_starts_still()) {
        oxu_page_fetch_files();
        showArtwork();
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
