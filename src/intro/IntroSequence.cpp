#include "intro/IntroSequence.h"

#include "fatal/FatalError.h"
#include "intro/ClosingSweep.h"
#include "intro/FramingSpinners.h"
#include "intro/PictureAndTitle.h"
#include "intro/RosterMarquee.h"

namespace oxu::intro {

void IntroSequence(console::Console& console) {
    console.clearScreen();
    PictureAndTitle(console);
    FramingSpinners(console);
    RosterMarquee(console);
    ClosingSweep(console);
    fatal::endProgram();
}

}  // namespace oxu::intro
