#include "platform/terminal/PixelMode.h"

namespace oxu::platform::terminal {
namespace {

constexpr PixelSetting settings[] = {PixelSetting::Auto, PixelSetting::Kitty, PixelSetting::Sixel,
                                     PixelSetting::Off};

const char* settingName(PixelSetting setting) {
    switch (setting) {
        case PixelSetting::Auto:
            return "auto";
        case PixelSetting::Kitty:
            return "kitty";
        case PixelSetting::Sixel:
            return "sixel";
        case PixelSetting::Off:
            return "off";
    }
    return "?";
}

// The smallest cell that a picture can be fitted into.
constexpr int smallestCellSide = 2;

// `area` shared out over `columns` x `rows` cells.
std::optional<PixelSize> cellOf(PixelSize area, int columns, int rows) {
    if (columns < 1 || rows < 1) return std::nullopt;
    const PixelSize cell{area.width / columns, area.height / rows};
    if (cell.width < smallestCellSide || cell.height < smallestCellSide ||
        cell.width > largestCellSide || cell.height > largestCellSide)
        return std::nullopt;
    return cell;
}

}  // namespace

const char* pixelProtocolName(PixelProtocol protocol) {
    switch (protocol) {
        case PixelProtocol::None:
            return "text";
        case PixelProtocol::Kitty:
            return "kitty";
        case PixelProtocol::Sixel:
            return "sixel";
    }
    return "?";
}

std::optional<PixelSetting> pixelSettingFromName(std::string_view name) {
    for (const PixelSetting s : settings)
        if (name == settingName(s)) return s;
    return std::nullopt;
}

std::string pixelSettingNames() {
    std::string names;
    for (std::size_t i = 0; i < std::size(settings); ++i) {
        if (i > 0) names += i + 1 < std::size(settings) ? ", " : " or ";
        names += settingName(settings[i]);
    }
    return names;
}

bool asksPixelQuestions(const PixelFacts& facts) {
    if (facts.setting == PixelSetting::Off) return false;
    return facts.setting != PixelSetting::Auto || !facts.multiplexed;
}

std::optional<PixelSize> cellPixels(const PixelFacts& facts, const PixelReplies& replies) {
    if (const auto& cell = replies.cell) {
        if (cell->width >= smallestCellSide && cell->height >= smallestCellSide) return cell;
    }
    if (const auto& area = replies.textArea)
        if (const auto cell = cellOf(*area, facts.columns, facts.rows)) return cell;
    const PixelSize window = facts.windowPixels;
    const bool windowKnown = window.width > 0 && window.height > 0;
    if (const auto& geometry = replies.sixelGeometry) {
        const bool withinWindow =
            !windowKnown || (geometry->width <= window.width && geometry->height <= window.height);
        if (withinWindow)
            if (const auto cell = cellOf(*geometry, facts.columns, facts.rows)) return cell;
    }
    if (windowKnown) return cellOf(window, facts.columns, facts.rows);
    return std::nullopt;
}

PixelCaps decidePixels(const PixelFacts& facts, const PixelReplies& replies) {
    PixelCaps caps;
    if (!asksPixelQuestions(facts)) return caps;
    const std::optional<PixelSize> cell = cellPixels(facts, replies);
    if (!cell) return caps;
    PixelProtocol protocol = PixelProtocol::None;
    switch (facts.setting) {
        case PixelSetting::Kitty:
            protocol = PixelProtocol::Kitty;
            break;
        case PixelSetting::Sixel:
            protocol = PixelProtocol::Sixel;
            break;
        case PixelSetting::Auto:
            if (replies.kittyGraphics && replies.kittyFrames) {
                protocol = PixelProtocol::Kitty;
            } else if (replies.sixel &&
                       replies.colourRegisters.value_or(pictureColours) >= pictureColours) {
                protocol = PixelProtocol::Sixel;
            }
            break;
        case PixelSetting::Off:
            break;
    }
    if (protocol == PixelProtocol::None) return caps;
    caps.protocol = protocol;
    caps.cell = *cell;
    return caps;
}

}  // namespace oxu::platform::terminal
