// Whether the run draws the screen's dots as an image, and with which protocol: the
// setting (OXU_TERMINAL_PIXELS), the environment (inside tmux or screen) and the
// replies of the start's round. Pure: TerminalProbe reads the setting, the environment
// and the kernel's window size and asks the terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/PixelReplies.h"

namespace oxu::platform::terminal {

enum class PixelProtocol : std::uint8_t {
    None,   // text: the terminal's own glyphs
    Kitty,  // the kitty graphics protocol, its images edited in place
    Sixel,  // sixel images
};

const char* pixelProtocolName(PixelProtocol protocol);

enum class PixelSetting : std::uint8_t {
    Auto,   // pixels where the round proved a protocol and a pixel size
    Kitty,  // the kitty protocol wherever a pixel size is known
    Sixel,  // sixel wherever a pixel size is known
    Off,    // text always
};

std::optional<PixelSetting> pixelSettingFromName(std::string_view name);
// The names pixelSettingFromName takes, in one line: "auto, kitty, sixel or off".
std::string pixelSettingNames();

// What beside the replies decides.
struct PixelFacts {
    PixelSetting setting = PixelSetting::Auto;
    // Inside tmux or screen, which draw no images of their own and pass none on as such.
    bool multiplexed = false;
    // The window in cells, and in pixels as the kernel has it (0 x 0: unknown).
    int columns = 0;
    int rows = 0;
    PixelSize windowPixels;
};

// Whether the round asks the pixel questions: not where pixels are off, nor, unless a
// protocol is asked for, inside tmux or screen.
bool asksPixelQuestions(const PixelFacts& facts);

// A cell's size in pixels: as the terminal reports it (XTWINOPS 16), else its text area
// (XTWINOPS 14) or its sixel geometry over its cells (xterm reports its text area so),
// else the kernel's window size over its cells; nothing where none is known or the cell
// comes out smaller than 2 x 2 pixels. A sixel geometry larger than the kernel's window
// (Konsole's is its largest image) is no text area.
std::optional<PixelSize> cellPixels(const PixelFacts& facts, const PixelReplies& replies);

struct PixelCaps {
    PixelProtocol protocol = PixelProtocol::None;
    PixelSize cell;  // one cell in pixels
    friend bool operator==(const PixelCaps&, const PixelCaps&) = default;
};

// The decision. Auto takes the kitty protocol where its query and a frame edit were
// answered, else sixel where the device attributes name it and the terminal has the
// colour registers the picture needs (or does not say), never inside tmux or screen;
// kitty and sixel take that protocol unproven. Every protocol needs a cell size.
PixelCaps decidePixels(const PixelFacts& facts, const PixelReplies& replies);

// The colours a picture of the VGA's takes: sixteen palette registers and the border.
inline constexpr int pictureColours = 17;

}  // namespace oxu::platform::terminal
