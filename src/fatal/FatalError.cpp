#include "fatal/FatalError.h"

namespace oxu::fatal {

void raiseFatalError(ErrorNumber number) {
    throw FatalError(number, CallSite::current());
}

void endProgram() {
    throw ProgramEnd();
}

}  // namespace oxu::fatal
