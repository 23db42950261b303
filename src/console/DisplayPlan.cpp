#include "console/DisplayPlan.h"

#include <algorithm>

#include "platform/TextMemory.h"

namespace oxu::console {

using platform::VideoAdapter;

namespace {

bool isMonochromeAdapter(VideoAdapter a) {
    return a == VideoAdapter::Mda || a == VideoAdapter::Hercules || a == VideoAdapter::EgaMono;
}

// The row counts the console keeps in a text mode it finds.
bool keepsRowCount(VideoAdapter a, int rows) {
    if (rows == 25) return true;
    if (rows == 43) return platform::hasPaletteRegisters(a) && a != VideoAdapter::EgaColor200;
    if (rows == 50) return a == VideoAdapter::Vga;
    return false;
}

}  // namespace

DisplayKind displayKindOf(VideoAdapter adapter, std::uint8_t mode) {
    if (platform::hasPaletteRegisters(adapter) && mode == platform::videomode::monoText80x25)
        return DisplayKind::Mono;
    switch (adapter) {
        case VideoAdapter::Vga:
            return DisplayKind::Vga;
        case VideoAdapter::EgaColor350:
            return DisplayKind::Ega350;
        case VideoAdapter::EgaColor200:
            return DisplayKind::Ega200;
        case VideoAdapter::EgaMono:
            return DisplayKind::Mono;
        case VideoAdapter::Mcga:
            return DisplayKind::Mcga;
        case VideoAdapter::Cga:
            return DisplayKind::Cga;
        case VideoAdapter::Mda:
            return DisplayKind::Mda;
        case VideoAdapter::Hercules:
            return DisplayKind::Hercules;
    }
    return DisplayKind::Cga;
}

PaletteKind paletteKindOf(DisplayKind kind) {
    switch (kind) {
        case DisplayKind::Vga:
        case DisplayKind::Ega350:
            return PaletteKind::Full;
        case DisplayKind::Ega200:
            return PaletteKind::Ega200;
        case DisplayKind::Mono:
            return PaletteKind::Mono;
        case DisplayKind::Mcga:
        case DisplayKind::Cga:
        case DisplayKind::Mda:
        case DisplayKind::Hercules:
            break;
    }
    return PaletteKind::None;
}

bool bordersFollowForeground(DisplayKind kind) {
    return kind != DisplayKind::Vga && kind != DisplayKind::Mcga && kind != DisplayKind::Ega350;
}

DisplayPlan planDisplay(const BiosDisplayReport& report) {
    DisplayPlan plan;
    const platform::VideoState& state = report.state;
    plan.displayPage = state.activePage;
    plan.modeResetPending =
        !(platform::isTextMode(state.mode) && keepsRowCount(report.adapter, report.rows));
    if (plan.modeResetPending) {
        plan.textMode = isMonochromeAdapter(report.adapter) ? platform::videomode::monoText80x25
                                                            : platform::videomode::text80x25;
        plan.columns = 80;
        plan.rows = 25;
    } else {
        plan.textMode = state.mode;
        plan.columns = state.columns;
        plan.rows = report.rows;
    }
    plan.textSegment = platform::textSegmentOf(plan.textMode);
    plan.kind = displayKindOf(report.adapter, plan.textMode);
    plan.paletteKind = paletteKindOf(plan.kind);
    switch (plan.paletteKind) {
        case PaletteKind::Full:
            plan.defaultPalette = platform::vgaDefaultPalette;
            break;
        case PaletteKind::Ega200:
            plan.defaultPalette = platform::ega200DefaultPalette;
            break;
        case PaletteKind::Mono:
            plan.defaultPalette = platform::monoDefaultPalette;
            break;
        case PaletteKind::None:
            break;
    }
    return plan;
}

CursorStart startCursor(const DisplayPlan& plan, platform::BiosPosition dosCursor) {
    if (plan.modeResetPending) return {1, 1, false};
    CursorStart start{std::clamp(dosCursor.row + 1, 1, plan.rows),
                      std::clamp(dosCursor.column + 1, 1, plan.columns), false};
    if (start.row == plan.rows) {
        start.row = plan.rows - 1;
        start.scrollPending = true;
    }
    return start;
}

}  // namespace oxu::console
