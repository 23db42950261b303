// What the tests of `serve` share: the build's intro and picture, the checks that need
// root and OpenSSH, and the waits and verdicts on viewers and programs.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PictureRows.h"
#include "ProgramRuns.h"
#include "SshServe.h"
#include "WaitFor.h"

namespace oxu::test::serving {

using namespace std::chrono_literals;

inline const std::filesystem::path picturePath =
    std::filesystem::path(OXU_BUILD_DIR) / "ZOVIVAV.DAT";

inline bool waitFor(const std::function<bool()>& done, Clock::duration limit) {
    return oxu::test::waitFor(done, limit, 10ms);
}

inline ServeOptions serveOptions(std::vector<std::string> options = {},
                                 std::filesystem::path state = {}) {
    return {OXU_SERVE_SCRIPT, programPath(), picturePath.string(), std::move(options),
            std::move(state)};
}

// serve run to its end with the build's intro and the options given.
inline Finished serveRun(const std::vector<std::string>& options,
                         Clock::duration limit = std::chrono::seconds(60)) {
    std::vector<std::string> argv = {"/bin/bash",   OXU_SERVE_SCRIPT, "--intro",
                                     programPath(), "--picture",      picturePath.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    return runToEnd(argv, {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"}, limit);
}

#define REQUIRE_SERVING()                                                                 \
    if (::geteuid() != 0) GTEST_SKIP() << "serving needs root";                           \
    if (!oxu::test::haveSshd()) GTEST_SKIP() << "sshd is not installed (openssh-server)"; \
    if (!oxu::test::haveSsh()) GTEST_SKIP() << "ssh is not installed (openssh-client)"

// The artwork fills every row but 21, where the animation runs.
inline bool showsArtwork(const XtermScreen& s) {
    static const auto picture = pictureRows(picturePath);
    return showsPicture(s, picture);
}

inline bool waitForArtwork(const SshViewer& v) {
    return waitFor([&] { return v.onScreen(showsArtwork); }, 30s);
}

inline testing::AssertionResult exitedWith(int code, const std::optional<int>& status) {
    if (!status) return testing::AssertionFailure() << "still runs";
    if (WIFSIGNALED(*status))
        return testing::AssertionFailure() << "ended by signal " << WTERMSIG(*status);
    if (WEXITSTATUS(*status) != code)
        return testing::AssertionFailure() << "exit status " << WEXITSTATUS(*status);
    return testing::AssertionSuccess();
}

}  // namespace oxu::test::serving
