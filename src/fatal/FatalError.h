// The two ways out of the program that unwind to its one catch: a fatal run-time
// error and the program's end.
#pragma once

#include <exception>

#include "fatal/CallSite.h"
#include "fatal/ErrorNumber.h"

namespace oxu::fatal {

class FatalError : public std::exception {
  public:
    FatalError(ErrorNumber number, std::optional<FailingPlace> place)
        : number_(number.normalized()), place_(place) {}
    ErrorNumber number() const { return number_; }
    // The intro's call that failed; none for failures outside any operation (start-up).
    std::optional<FailingPlace> place() const { return place_; }
    const char* what() const noexcept override { return "fatal run-time error"; }

  private:
    ErrorNumber number_;
    std::optional<FailingPlace> place_;
};

// Thrown by endProgram: the normal end, run by the driver after the credits and by the
// key poll at the end of redirected input.
class ProgramEnd : public std::exception {
  public:
    const char* what() const noexcept override { return "program end"; }
};

// Ends the program through the fatal error report. Never returns.
[[noreturn]] void raiseFatalError(ErrorNumber number);

// Ends the program normally. Never returns.
[[noreturn]] void endProgram();

}  // namespace oxu::fatal
