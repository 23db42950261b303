#include "console/TextScreen.h"

#include <algorithm>
#include <vector>

#include "fatal/FatalError.h"
#include "platform/pc/TextMemory.h"

namespace oxu::console {

namespace {

// One line at the bottom of the 8-line colour cell and of the 14-line monochrome cell.
constexpr platform::CursorShape bottomLineColour{0x07, 0x07};
constexpr platform::CursorShape bottomLineMono{0x0C, 0x0C};

}  // namespace

void TextScreen::probeDisplay() {
    const platform::VideoState state = video_.videoState();
    const platform::DisplayKind kind = video_.displayKind();
    const int rowsFound = video_.lastRowNumber(24) + 1;
    const DisplayPlan plan = planDisplay({state, kind, rowsFound});

    kind_ = plan.kind;
    modeResetPending_ = plan.modeResetPending;
    textMode_ = plan.textMode;
    columns_ = plan.columns;
    rows_ = plan.rows;
    displayPage_ = plan.displayPage;
    textSegment_ = plan.textSegment;
    palette_ = plan.palette;
    windowTop_ = 1;
    windowBottom_ = rows_ - 1;
    foreground_ = 7;
    background_ = 0;
    border_ = 0;
    attribute_ = composeAttribute(foreground_, background_);
    cursorShown_ = false;
    prepared_ = false;

    video_.showPage(state.activePage);

    const platform::CursorInfo dosCursor = video_.cursor(displayPage_);
    startCursorShape_ = dosCursor.shape;
    const CursorStart start = startCursor(plan, dosCursor.position);
    cursorRow_ = start.row;
    cursorColumn_ = start.column;
    scrollPending_ = start.scrollPending;
}

void TextScreen::prepareIfNeeded() {
    if (!prepared_) prepareScreen();
}

void TextScreen::prepareScreen() {
    prepared_ = true;
    if (modeResetPending_) {
        video_.setVideoMode(textMode_);
        video_.showPage(displayPage_);
        modeWasSet_ = true;
        modeResetPending_ = false;
    }
    if (scrollPending_) {
        scrollWindowUp();
        scrollPending_ = false;
    }
    if (hasPalette()) loadDefaultPalette();
}

void TextScreen::fail() {
    fatal::raiseFatalError(fatal::errors::illegalFunctionCall);
}

void TextScreen::loadDefaultPalette() {
    video_.setAllPaletteRegisters(platform::withBorder(palette_->defaults, std::uint8_t(border_)));
}

void TextScreen::placeCursor(int row, int column) {
    video_.setCursorPosition(displayPage_, {std::uint8_t(row - 1), std::uint8_t(column - 1)});
    if (!cursorShown_ && video_.cursor(displayPage_).shape != hiddenCursor)
        video_.setCursorShape(hiddenCursor);
}

void TextScreen::scrollWindowUp() {
    video_.scrollUp(1, {std::uint8_t(windowTop_ - 1), 0},
                    {std::uint8_t(windowBottom_ - 1), std::uint8_t(columns_ - 1)}, attribute_);
}

void TextScreen::lineEnd() {
    const int row = cursorRow_ >= rows_ ? windowBottom_ : cursorRow_;
    if (row < windowBottom_) {
        cursorRow_ = row + 1;
    } else {
        scrollWindowUp();
        cursorRow_ = windowBottom_;
    }
    cursorColumn_ = 1;
    placeCursor(cursorRow_, cursorColumn_);
}

void TextScreen::storeCells(std::string_view glyphs) {
    const std::uint32_t pageOffset = platform::textPageOffset(displayPage_, columns_, rows_);
    const std::uint32_t cellOffset =
        pageOffset + std::uint32_t(((cursorRow_ - 1) * columns_ + (cursorColumn_ - 1)) * 2);
    cellBytes_.clear();
    for (const char g : glyphs) {
        cellBytes_.push_back(std::uint8_t(g));
        cellBytes_.push_back(attribute_);
    }
    video_.writeMemory({textSegment_, std::uint16_t(cellOffset)}, cellBytes_);
    cursorColumn_ += int(glyphs.size());
    // Keep the BIOS's record of the cursor on the cell behind the stored cells, so that
    // output through DOS goes on where the console stands.
    const std::uint8_t record[2] = {std::uint8_t(cursorColumn_ - 1), std::uint8_t(cursorRow_ - 1)};
    video_.writeMemory({platform::biosDataSegment, platform::cursorRecordOffset(displayPage_)},
                       record);
}

void TextScreen::clearScreen() {
    prepareIfNeeded();
    video_.scrollUp(0, {std::uint8_t(windowTop_ - 1), 0},
                    {std::uint8_t(windowBottom_ - 1), std::uint8_t(columns_ - 1)}, attribute_);
    placeCursor(rows_, 1);
    video_.writeCharacters(displayPage_, ' ', attribute_, std::uint16_t(columns_));
    cursorRow_ = windowTop_;
    cursorColumn_ = 1;
    placeCursor(cursorRow_, cursorColumn_);
}

void TextScreen::setForeground(int index) {
    prepareIfNeeded();
    if (index < 0 || index > 31) fail();
    foreground_ = index;
    attribute_ = composeAttribute(foreground_, background_);
    if (platform::factsOf(kind_).bordersFollowForeground)
        video_.setBorderColor(std::uint8_t(border_ + (background_ >= 8 ? 16 : 0)));
}

void TextScreen::moveCursor(int row, int column) {
    if (row < 1 || row > rows_ || column < 1 || column > columns_) fail();
    prepareIfNeeded();
    cursorRow_ = row;
    cursorColumn_ = column;
    placeCursor(row, column);
}

void TextScreen::writeText(std::string_view text) {
    if (text.empty()) return;
    prepareIfNeeded();
    if (!outputIsConsole_) {
        for (const char c : text)
            dos_.writeCharacter(std::uint8_t(c));
        return;
    }
    const int length = int(text.size());
    const int rest = cursorColumn_ > columns_ ? 0 : columns_ - cursorColumn_ + 1;
    if (length > rest && cursorColumn_ != 1) lineEnd();

    const bool printable =
        std::none_of(text.begin(), text.end(), [](char c) { return std::uint8_t(c) < 0x20; });
    if (cursorColumn_ + length - 1 <= columns_ && printable) {
        storeCells(text);
        return;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (cursorColumn_ > columns_) lineEnd();
        storeCells(text.substr(i, 1));
    }
}

void TextScreen::writeLine(std::string_view text) {
    prepareIfNeeded();
    writeText(text);
    if (!outputIsConsole_) {
        dos_.writeCharacter('\r');
        dos_.writeCharacter('\n');
        return;
    }
    lineEnd();
}

void TextScreen::setPaletteRegister(std::uint8_t reg, std::int32_t value) {
    prepareIfNeeded();
    if (!hasPalette()) fail();
    if (value == -1) return;
    if (reg > 15 || !palette_->takes(value)) fail();
    video_.setPaletteRegister(reg, palette_->sent(value));
}

void TextScreen::endScreen() {
    if (!prepared_) return;
    if (modeWasSet_) {
        video_.setVideoMode(textMode_);
        cursorRow_ = 1;
        cursorColumn_ = 1;
    }
    if (hasPalette()) loadDefaultPalette();
    video_.setCursorPosition(displayPage_, {std::uint8_t(cursorRow_ - 1),
                                            std::uint8_t(std::min(cursorColumn_, columns_) - 1)});
    video_.showPage(displayPage_);
    // A start shape that hid the cursor by its lines gives way to the cell's bottom line.
    platform::CursorShape shape = startCursorShape_;
    if (shape.startLine > shape.endLine)
        shape = textMode_ == platform::videomode::monoText80x25 ? bottomLineMono : bottomLineColour;
    video_.setCursorShape(shape);
}

void TextScreen::followReportLineEnd() {
    if (!outputIsConsole_) return;
    cursorRow_ = cursorRow_ >= windowBottom_ ? windowBottom_ : cursorRow_ + 1;
    cursorColumn_ = 1;
}

}  // namespace oxu::console
