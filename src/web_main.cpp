// oxu-intro in a web page: the intro on the web machine, run after run.
#include <cstdio>
#include <exception>

#include "frame/Program.h"
#include "intro/IntroSequence.h"
#include "platform/web/BrowserPage.h"
#include "platform/web/WebMachine.h"

int main() {
    oxu_page_start();
    for (;;) {
        // Each run finds the files as the site has them now.
        oxu_page_fetch_files();
        oxu::platform::web::WebMachine machine;
        int exitCode = oxu::frame::exitcode::failure;
        try {
            exitCode = oxu::frame::runProgram(machine, oxu::intro::IntroSequence);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "oxu-intro: %s\n", error.what());
        }
        machine.showEnd(exitCode);
    }
}
