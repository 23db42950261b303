#include "platform/terminal/TerminalProbe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace oxu::platform::terminal {
namespace {

// The Linux console by each of its terminfo names, and no other terminal.
TEST(TerminalDescription, TheLinuxConsoleIsKnownByEachOfItsNames) {
    const std::pair<const char*, bool> cases[] = {
        {"linux", true},  {"linux-16color", true}, {"linux-basic", true},   {"linux-m1", true},
        {"xterm", false}, {"xterm-linux", false},  {"linuxconsole", false}, {"", false},
    };
    for (const auto& [term, console] : cases)
        EXPECT_EQ(describeTerminal(term, nullptr).linuxConsole, console) << term;
}

// Glyphs go out as UTF-8 where the locale's character set is UTF-8, as LC_ALL, LC_CTYPE
// and LANG name it in that order: an installed locale as its character set says, one
// this machine lacks by its name in each of the spellings in use ("UTF-8", and "utf8"
// as `locale -a` lists them).
TEST(TerminalDescription, TheLocaleSaysWhetherGlyphsGoOutAsUtf8) {
    struct Case {
        const char* lcAll;  // nullptr: unset
        const char* lcCtype;
        const char* lang;
        bool utf8;
    };
    const Case cases[] = {
        {nullptr, nullptr, "C.UTF-8", true},     {nullptr, nullptr, "C.utf8", true},
        {nullptr, nullptr, "en_US.UTF-8", true}, {nullptr, nullptr, "en_US.utf8", true},
        {nullptr, nullptr, "xx_YY.utf8", true},  {nullptr, nullptr, "xx_YY.UTF8", true},
        {nullptr, nullptr, "xx_YY.utf-8", true}, {nullptr, nullptr, "C", false},
        {nullptr, nullptr, "POSIX", false},      {nullptr, nullptr, "xx_YY.ISO-8859-1", false},
        {nullptr, nullptr, nullptr, false},      {"C", nullptr, "C.UTF-8", false},
        {nullptr, "C.UTF-8", "C", true},         {"xx_YY.utf8", "C", "C", true},
    };
    const auto set = [](const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    };
    std::vector<std::pair<const char*, std::optional<std::string>>> before;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        before.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    for (const Case& k : cases) {
        set("LC_ALL", k.lcAll);
        set("LC_CTYPE", k.lcCtype);
        set("LANG", k.lang);
        EXPECT_EQ(describeTerminal("xterm", nullptr).utf8, k.utf8)
            << "LC_ALL=" << (k.lcAll ? k.lcAll : "") << " LC_CTYPE=" << (k.lcCtype ? k.lcCtype : "")
            << " LANG=" << (k.lang ? k.lang : "");
    }
    for (const auto& [name, value] : before)
        set(name, value ? value->c_str() : nullptr);
}

}  // namespace
}  // namespace oxu::platform::terminal
