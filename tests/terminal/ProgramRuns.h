// What the tests of the built program share: the program under test, shell commands
// and the files a run leaves.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace oxu::test {

// The output of a shell command.
inline std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

inline std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// A file's bytes; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

#ifdef OXU_INTRO_PATH
// The program under test: the built one, or another build named by OXU_INTRO_UNDER_TEST.
inline std::string programPath() {
    const char* other = std::getenv("OXU_INTRO_UNDER_TEST");
    return other && *other ? other : OXU_INTRO_PATH;
}
#endif

}  // namespace oxu::test
