// Polls a condition of a real process or program until it holds or a limit passes: for
// end-to-end tests, which watch programs that run on the real clock.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace oxu::test {

inline bool waitFor(const std::function<bool()>& done, std::chrono::steady_clock::duration limit,
                    std::chrono::steady_clock::duration step = std::chrono::milliseconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(step);
    }
    return done();
}

}  // namespace oxu::test
