#include "platform/pc/Pc.h"

#include <algorithm>

#include "platform/pc/EgaPalette.h"
#include "platform/pc/TextMemory.h"

namespace oxu::platform {
namespace {

CursorShape defaultShapeFor(std::uint8_t mode) {
    return mode == videomode::monoText80x25 ? monoUnderline : colourUnderline;
}

}  // namespace

Pc::Pc(const PcSetup& pcSetup, PcHost& host)
    : host_(host),
      dos_(pcSetup.dos),
      kind_(pcSetup.display.kind),
      knowsRowCount_(pcSetup.display.knowsRowCount),
      displayMemory_(displayMemorySize, 0),
      extendedKeyboard_(pcSetup.extendedKeyboard),
      breakChecking_(pcSetup.dos.breakChecking) {
    const DisplaySetup& setup = pcSetup.display;
    resetDisplay(setup.mode);
    rows_ = setup.rows;
    activePage_ = setup.activePage;
    biosData_[cursorRecordOffset(activePage_)] = setup.cursor.column;
    biosData_[cursorRecordOffset(activePage_) + 1] = setup.cursor.row;
    hardwareCursor_ = setup.cursor;
    cursorShape_ = setup.cursorShape;
    biosData_[cursorShapeRecordOffset] = setup.cursorShape.endLine;
    biosData_[cursorShapeRecordOffset + 1] = setup.cursorShape.startLine;
}

void Pc::resetDisplay(std::uint8_t mode) {
    mode_ = mode;
    columns_ = isTextMode(mode)
                   ? columnsOfTextMode(mode)
                   : (mode == 4 || mode == 5 || mode == 0x0D || mode == 0x13 ? 40 : 80);
    rows_ = 25;
    activePage_ = 0;
    for (std::uint8_t page = 0; page < 8; ++page) {
        biosData_[cursorRecordOffset(page)] = 0;
        biosData_[cursorRecordOffset(page) + 1] = 0;
    }
    hardwareCursor_ = {};
    cursorShape_ = defaultShapeFor(mode);
    if (const PaletteModel* palette = paletteIn(kind_, mode)) {
        palette_ = withBorder(palette->defaults, 0);
        border_ = 0;
    }
    // A text mode set fills its memory with blanks in light grey; graphics modes clear to 0.
    const std::uint32_t segmentStart = std::uint32_t(textSegmentOf(mode)) * 16;
    for (std::uint32_t i = 0; i < 0x8000; i += 2) {
        displayMemory_[segmentStart - displayMemoryStart + i] = isTextMode(mode) ? 0x20 : 0;
        displayMemory_[segmentStart - displayMemoryStart + i + 1] = isTextMode(mode) ? 0x07 : 0;
    }
}

VideoState Pc::videoState() {
    return {mode_, columns_, activePage_};
}

std::uint8_t Pc::lastRowNumber(std::uint8_t assumed) {
    return knowsRowCount_ ? std::uint8_t(rows_ - 1) : assumed;
}

void Pc::setVideoMode(std::uint8_t mode) {
    resetDisplay(mode);
    displayChanged({DisplayChangeKind::Mode});
}

void Pc::setCursorShape(CursorShape shape) {
    cursorShape_ = shape;
    biosData_[cursorShapeRecordOffset] = shape.endLine;
    biosData_[cursorShapeRecordOffset + 1] = shape.startLine;
    displayChanged({DisplayChangeKind::CursorShape});
}

void Pc::setCursorPosition(std::uint8_t page, BiosPosition position) {
    page &= 7;
    biosData_[cursorRecordOffset(page)] = position.column;
    biosData_[cursorRecordOffset(page) + 1] = position.row;
    if (page == activePage_) {
        hardwareCursor_ = position;
        displayChanged({DisplayChangeKind::CursorPosition});
    }
}

CursorInfo Pc::cursor(std::uint8_t page) {
    return {{biosData_[cursorRecordOffset(page) + 1], biosData_[cursorRecordOffset(page)]},
            cursorShape_};
}

void Pc::showPage(std::uint8_t page) {
    activePage_ = page & 7;
    hardwareCursor_ = cursor(activePage_).position;
    displayChanged({DisplayChangeKind::ShownPage});
}

std::uint16_t Pc::textSegment() const {
    return textSegmentOf(mode_);
}

std::uint32_t Pc::pageStart(std::uint8_t page) const {
    return std::uint32_t(textSegment()) * 16 + textPageOffset(page, columns_, rows_);
}

std::span<const std::uint8_t> Pc::shownCells() const {
    const std::uint32_t start = pageStart(activePage_) - displayMemoryStart;
    const std::uint32_t size = std::uint32_t(columns_) * rows_ * 2;
    if (start + size > displayMemorySize) return {};
    return {displayMemory_.data() + start, size};
}

PaletteRegisters Pc::paletteRegisters() const {
    PaletteRegisters registers{};
    std::copy_n(palette_.begin(), registers.size(), registers.begin());
    return registers;
}

ScreenSnapshot Pc::snapshot() const {
    ScreenSnapshot s;
    snapshot(s);
    return s;
}

void Pc::snapshot(ScreenSnapshot& s) const {
    s.columns = columns_;
    s.rows = rows_;
    const std::span<const std::uint8_t> cells = shownCells();
    s.cells.resize(cells.size() / 2);
    for (std::size_t i = 0; i < s.cells.size(); ++i)
        s.cells[i] = {cells[2 * i], cells[2 * i + 1]};
    s.palette = paletteRegisters();
    s.border = border_;
    s.cursor = hardwareCursor_;
    s.cursorShape = cursorShape_;
    s.blink = {};
}

std::uint8_t Pc::displayByte(std::uint32_t linear) const {
    const std::uint8_t* p = memoryAt(linear);
    return p ? *p : 0;
}

std::uint8_t* Pc::memoryAt(std::uint32_t linear) {
    if (linear >= displayMemoryStart && linear < displayMemoryStart + displayMemorySize)
        return &displayMemory_[linear - displayMemoryStart];
    if (linear >= biosDataStart && linear < biosDataStart + biosDataSize)
        return &biosData_[linear - biosDataStart];
    return nullptr;
}

const std::uint8_t* Pc::memoryAt(std::uint32_t linear) const {
    return const_cast<Pc*>(this)->memoryAt(linear);
}

void Pc::storeCell(std::uint32_t linear, std::uint8_t glyph, std::uint8_t attribute) {
    if (std::uint8_t* p = memoryAt(linear);
        p && linear + 1 < displayMemoryStart + displayMemorySize) {
        p[0] = glyph;
        p[1] = attribute;
    }
}

void Pc::writeMemory(FarAddress at, std::span<const std::uint8_t> bytes) {
    const std::uint32_t start = at.linear();
    std::uint32_t displayFirst = 0, displayLast = 0;
    bool touchedDisplay = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint32_t linear = start + std::uint32_t(i);
        if (std::uint8_t* p = memoryAt(linear)) {
            *p = bytes[i];
            if (linear >= displayMemoryStart) {
                if (!touchedDisplay) displayFirst = linear;
                displayLast = linear;
                touchedDisplay = true;
            }
        }
    }
    if (touchedDisplay)
        displayChanged({DisplayChangeKind::Memory, displayFirst, displayLast - displayFirst + 1});
}

void Pc::readMemory(FarAddress at, std::span<std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t* p = memoryAt(at.linear() + std::uint32_t(i));
        bytes[i] = p ? *p : 0;
    }
}

ReadResult Pc::readIntoMemory(FileHandle handle, FarAddress at, std::uint16_t count) {
    std::vector<std::uint8_t> buffer(count);
    const ReadResult result = read(handle, buffer);
    if (result.count > 0) writeMemory(at, std::span(buffer).first(result.count));
    return result;
}

void Pc::scrollPage(std::uint8_t page, std::uint8_t lines, BiosPosition topLeft,
                    BiosPosition bottomRight, std::uint8_t fillAttribute) {
    const int top = topLeft.row, left = topLeft.column;
    const int bottom = std::min<int>(bottomRight.row, rows_ - 1);
    const int right = std::min<int>(bottomRight.column, columns_ - 1);
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    const int shift = (lines == 0 || lines >= height) ? height : lines;
    const std::uint32_t base = pageStart(page);
    auto cellAt = [&](int row, int column) {
        return base + std::uint32_t(row * columns_ + column) * 2;
    };
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            const int from = row + shift;
            if (from <= bottom) {
                // A page may run past the end of display memory: what lies beyond reads as 0.
                const std::uint8_t* src = memoryAt(cellAt(from, column));
                storeCell(cellAt(row, column), src ? src[0] : 0, src ? src[1] : 0);
            } else {
                storeCell(cellAt(row, column), 0x20, fillAttribute);
            }
        }
    }
    const std::uint32_t first = cellAt(top, 0);
    displayChanged({DisplayChangeKind::Memory, first, cellAt(bottom, columns_ - 1) + 2 - first});
}

void Pc::scrollUp(std::uint8_t lines, BiosPosition topLeft, BiosPosition bottomRight,
                  std::uint8_t fillAttribute) {
    if (!isTextMode(mode_)) return;
    scrollPage(activePage_, lines, topLeft, bottomRight, fillAttribute);
}

void Pc::writeCharacters(std::uint8_t page, std::uint8_t glyph, std::uint8_t attribute,
                         std::uint16_t count) {
    if (!isTextMode(mode_) || count == 0) return;
    const BiosPosition at = cursor(page).position;
    const std::uint32_t cellsInPage = std::uint32_t(columns_) * rows_;
    const std::uint32_t firstCell = std::uint32_t(at.row) * columns_ + at.column;
    if (firstCell >= cellsInPage) return;
    const std::uint32_t n = std::min<std::uint32_t>(count, cellsInPage - firstCell);
    const std::uint32_t first = pageStart(page) + firstCell * 2;
    for (std::uint32_t i = 0; i < n; ++i)
        storeCell(first + 2 * i, glyph, attribute);
    displayChanged({DisplayChangeKind::Memory, first, n * 2});
}

void Pc::setBorderColor(std::uint8_t color) {
    border_ = color & 0x1F;
    displayChanged({DisplayChangeKind::Border});
}

void Pc::setPaletteRegister(std::uint8_t reg, std::uint8_t value) {
    if (!hasPaletteRegisters(kind_)) return;
    if (reg < 16) {
        palette_[reg] = value & 0x3F;
        displayChanged({DisplayChangeKind::Palette, 0, 0, reg});
    } else if (reg == 17) {
        border_ = value & 0x3F;
        displayChanged({DisplayChangeKind::Border});
    }
}

void Pc::setAllPaletteRegisters(const PaletteTable& table) {
    if (!hasPaletteRegisters(kind_)) return;
    for (std::size_t i = 0; i < 16; ++i)
        palette_[i] = table[i] & 0x3F;
    border_ = table[16] & 0x3F;
    displayChanged({DisplayChangeKind::WholePalette});
}

std::optional<BiosKey> Pc::peekKey(bool) {
    host_.takeTypedKeys();
    if (keyboard_.empty()) return std::nullopt;
    return keyboard_.front();
}

BiosKey Pc::takeKey(bool) {
    while (keyboard_.empty())
        host_.waitForKey();
    const BiosKey key = keyboard_.front();
    keyboard_.pop_front();
    return key;
}

bool Pc::pushKey(BiosKey key) {
    if (keyboard_.size() >= keyboardBufferCapacity) return false;
    keyboard_.push_back(key);
    return true;
}

std::uint32_t Pc::interruptVector(std::uint8_t number) {
    const auto it = vectors_.find(number);
    return it == vectors_.end() ? 0xF000'0000u + number * 4u : it->second;
}

void Pc::setInterruptVector(std::uint8_t number, std::uint32_t handler) {
    vectors_[number] = handler;
}

std::string Pc::currentDirectory(std::uint8_t) {
    return host_.files().currentDirectory();
}

std::string Pc::joinPath(const std::string& directory, const std::string& name) {
    return host_.files().joinPath(directory, name);
}

OpenResult Pc::openForReading(const std::string& path, ShareMode share) {
    return host_.files().openForReading(path, share);
}

ReadResult Pc::read(FileHandle handle, std::span<std::uint8_t> into) {
    if (handle == standardInput) return host_.readStandardInput(into);
    return host_.files().read(handle, into);
}

void Pc::close(FileHandle handle) {
    host_.files().close(handle);
}

void Pc::closeAllFiles() {
    host_.files().closeAll();
}

void Pc::writeCharacter(std::uint8_t byte) {
    if (host_.deviceInfo(StdHandle::Output).consoleOutput) {
        teletype(byte);
    } else {
        host_.writeStandardOutput(byte);
    }
}

std::uint8_t Pc::flushAndReadKey() {
    host_.discardTypedKeys();
    keyboard_.clear();
    return takeKey(extendedKeyboard()).character;
}

void Pc::teletype(std::uint8_t byte) {
    if (!isTextMode(mode_)) return;
    BiosPosition at = cursor(activePage_).position;
    const std::uint8_t lastRow = std::uint8_t(rows_ - 1);
    auto newLine = [&] {
        if (at.row < lastRow) {
            ++at.row;
        } else {
            const std::uint8_t* cell = memoryAt(pageStart(activePage_) +
                                                (std::uint32_t(at.row) * columns_ + at.column) * 2);
            const std::uint8_t fill = cell ? cell[1] : 0x07;
            scrollPage(activePage_, 1, {0, 0}, {lastRow, std::uint8_t(columns_ - 1)}, fill);
        }
    };
    switch (byte) {
        case 0x07:  // bell: no sound here
            break;
        case 0x08:
            if (at.column > 0) --at.column;
            break;
        case 0x0A:
            newLine();
            break;
        case 0x0D:
            at.column = 0;
            break;
        default: {
            if (at.column >= columns_) {
                at.column = 0;
                newLine();
            }
            const std::uint32_t linear =
                pageStart(activePage_) + (std::uint32_t(at.row) * columns_ + at.column) * 2;
            if (std::uint8_t* cell = memoryAt(linear)) {
                cell[0] = byte;
                displayChanged({DisplayChangeKind::Memory, linear, 1});
            }
            if (++at.column >= columns_) {
                at.column = 0;
                newLine();
            }
        }
    }
    setCursorPosition(activePage_, at);
}

}  // namespace oxu::platform
