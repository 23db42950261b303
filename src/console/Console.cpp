#include "console/Console.h"

#include "console/PictureLoader.h"
#include "fatal/CallSite.h"

namespace oxu::console {

void Console::clearScreen(Site site) {
    fatal::CallSite call(site);
    screen_.clearScreen();
}

void Console::setForeground(int index, Site site) {
    fatal::CallSite call(site);
    screen_.setForeground(index);
}

void Console::moveCursor(int row, int column, Site site) {
    fatal::CallSite call(site);
    screen_.moveCursor(row, column);
}

void Console::writeText(std::string_view text, Site site) {
    fatal::CallSite call(site);
    screen_.writeText(text);
}

void Console::writeLine(std::string_view text, Site site) {
    fatal::CallSite call(site);
    screen_.writeLine(text);
}

void Console::setPaletteRegister(std::uint8_t reg, std::int32_t value, Site site) {
    fatal::CallSite call(site);
    screen_.setPaletteRegister(reg, value);
}

void Console::loadPicture(std::string_view fileName, Site site) {
    fatal::CallSite call(site);
    console::loadPicture(pc_, pc_, pc_.dosVersion(), fileName);
}

void Console::claimStringSpace(std::size_t bytes, Site site) {
    fatal::CallSite call(site);
    stringSpace_.claim(bytes);
}

}  // namespace oxu::console
