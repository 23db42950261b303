#include "platform/terminal/PixelSequences.h"

#include <charconv>

#include "platform/terminal/TerminalSequences.h"

namespace oxu::platform::terminal::vt {
namespace {

constexpr std::string_view kittyStart = "\x1b_G";

void appendNumber(std::string& s, int n) {
    char digits[12];
    s.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// ",key=value", after a command's first key.
void key(std::string& s, char name, int value) {
    s += ',';
    s += name;
    s += '=';
    appendNumber(s, value);
}

}  // namespace

void kitty::appendTransmitStart(std::string& out, int id, int width, int height, int z, bool more) {
    out += kittyStart;
    out += "a=T,f=32,o=z";
    key(out, 's', width);
    key(out, 'v', height);
    key(out, 'i', id);
    key(out, 'p', 1);
    key(out, 'q', 2);
    key(out, 'C', 1);
    key(out, 'z', z);
    out += more ? ",m=1;" : ",m=0;";
}

void kitty::appendChunkStart(std::string& out, bool more) {
    out += kittyStart;
    out += "q=2";
    out += more ? ",m=1;" : ",m=0;";
}

void kitty::appendSecondFrame(std::string& out, int id) {
    // Made from frame 1 (c=1), one transparent pixel over it; no gap (z=-1): never shown.
    out += kittyStart;
    out += "a=f";
    key(out, 'i', id);
    out += ",c=1,z=-1,x=0,y=0,s=1,v=1,f=32,q=2;AAAAAA==";
    out += stringTerminator;
    out += kittyStart;
    out += "a=a";
    key(out, 'i', id);
    out += ",s=1,q=2";
    out += stringTerminator;
}

void kitty::appendFrameEditStart(std::string& out, int id, int x, int y, int width, int height) {
    out += kittyStart;
    out += "a=f";
    key(out, 'i', id);
    key(out, 'r', 1);
    key(out, 'x', x);
    key(out, 'y', y);
    key(out, 's', width);
    key(out, 'v', height);
    out += ",X=1,f=32,o=z,q=2;";
}

void kitty::appendCompose(std::string& out, int id, int fromFrame, int toFrame, int fromX,
                          int fromY, int toX, int toY, int width, int height) {
    out += kittyStart;
    out += "a=c";
    key(out, 'i', id);
    key(out, 'r', fromFrame);
    key(out, 'c', toFrame);
    key(out, 'x', toX);
    key(out, 'y', toY);
    key(out, 'X', fromX);
    key(out, 'Y', fromY);
    key(out, 'w', width);
    key(out, 'h', height);
    out += ",C=1,q=2";
    out += stringTerminator;
}

void kitty::appendSolidStart(std::string& out, int id, int columns, int rows, int z) {
    out += kittyStart;
    out += "a=T,f=24,s=1,v=1";
    key(out, 'i', id);
    key(out, 'p', 1);
    key(out, 'c', columns);
    key(out, 'r', rows);
    key(out, 'z', z);
    out += ",C=1,q=2;";
}

void kitty::appendDelete(std::string& out, int id) {
    out += kittyStart;
    out += "a=d,d=I";
    key(out, 'i', id);
    out += ",q=2";
    out += stringTerminator;
}

std::string kitty::imageKey(int id) {
    std::string s = "i=";
    appendNumber(s, id);
    return s;
}

std::string kitty::query(int id) {
    // One black pixel, checked and not kept.
    std::string s(kittyStart);
    s += imageKey(id) + ",s=1,v=1,a=q,t=d,f=24;AAAA";
    s += stringTerminator;
    return s;
}

std::string kitty::frameEditTry(int id) {
    // The scratch image is made quietly (not shown); the frame edit alone is answered.
    const std::string image = imageKey(id);
    std::string s(kittyStart);
    s += "a=t," + image + ",s=1,v=1,t=d,f=24,q=2;AAAA";
    s += stringTerminator;
    s += kittyStart;
    s += "a=f," + image + ",r=1,x=0,y=0,s=1,v=1,X=1,f=24;AAAA";
    s += stringTerminator;
    s += kittyStart;
    s += "a=d,d=I," + image + ",q=2";
    s += stringTerminator;
    return s;
}

void sixel::appendStart(std::string& out, int width, int height) {
    // DCS P1 ; P2 ; P3 q: the pixels' shape from the raster attributes ("1;1": square),
    // and pixels that no sixel sets left as they are.
    out += "\x1bP0;1;0q\"1;1;";
    appendNumber(out, width);
    out += ';';
    appendNumber(out, height);
}

void sixel::appendColourDefinition(std::string& out, int index, int red, int green, int blue) {
    out += '#';
    appendNumber(out, index);
    out += ";2;";
    appendNumber(out, red);
    out += ';';
    appendNumber(out, green);
    out += ';';
    appendNumber(out, blue);
}

void sixel::appendColourSelect(std::string& out, int index) {
    out += '#';
    appendNumber(out, index);
}

void sixel::appendRun(std::string& out, std::uint8_t bits, int count) {
    // "! count sixel" once it is shorter than the sixels themselves.
    constexpr int shortestRepeat = 4;
    const char sixel = char(63 + bits);
    if (count >= shortestRepeat) {
        out += '!';
        appendNumber(out, count);
        out += sixel;
    } else {
        out.append(std::size_t(count), sixel);
    }
}

}  // namespace oxu::platform::terminal::vt
