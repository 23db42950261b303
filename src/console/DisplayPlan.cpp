#include "console/DisplayPlan.h"

#include <algorithm>

#include "platform/pc/TextMemory.h"

namespace oxu::console {

DisplayPlan planDisplay(const BiosDisplayReport& report) {
    DisplayPlan plan;
    const platform::VideoState& state = report.state;
    plan.displayPage = state.activePage;
    plan.modeResetPending =
        !(platform::isTextMode(state.mode) && platform::keepsRowCount(report.kind, report.rows));
    if (plan.modeResetPending) {
        plan.textMode = platform::factsOf(report.kind).textMode;
        plan.columns = 80;
        plan.rows = 25;
    } else {
        plan.textMode = state.mode;
        plan.columns = state.columns;
        plan.rows = report.rows;
    }
    plan.textSegment = platform::textSegmentOf(plan.textMode);
    plan.kind = platform::displayKindIn(report.kind, plan.textMode);
    plan.palette = platform::factsOf(plan.kind).palette;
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
