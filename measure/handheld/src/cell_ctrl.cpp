/*
 * Keeps colour, measured flag and status per grid cell and paints them on request. Setting a cell
 * only stores it, so a caller follows with a draw call or an update, and Qt then calls paintEvent,
 * which reads the store and the public cursor fields. The grid size must be set before the first
 * cell is stored.
 */
#include "measure/handheld/cell_ctrl.h"

#include <QPaintEvent>
#include <QPainter>

uint32_t CCellCtrl::PaleColour(uint32_t colour) {
    // Every channel lands in 128..204: 0 gives 128, and 255 gives 204.5, cut to 204.
    const auto pale = [](uint8_t c) { return static_cast<uint8_t>(static_cast<int>(c * 0.3 + 128)); };
    return MakeRgb(pale(RedOf(colour)), pale(GreenOf(colour)), pale(BlueOf(colour)));
}

void CCellCtrl::SetCell(int row, int column, float L, float a, float b, int16_t measured, int16_t status) {
    SetCellColour(row, column, DisplayColour(L, a, b), measured, status);
}

void CCellCtrl::SetCellColour(int row, int column, uint32_t colour, int16_t measured, int16_t status) {
    // The cells are made once, with the grid's size at the first cell.
    if (cells_.empty()) cells_.assign(static_cast<size_t>(rows_), std::vector<Cell>(static_cast<size_t>(columns_)));
    if (row < 0 || column < 0 || static_cast<size_t>(row) >= cells_.size() ||
        static_cast<size_t>(column) >= cells_[static_cast<size_t>(row)].size()) {
        return;
    }
    if (measured == 1 && status == kCellNoReading) colour = kWhite;
    cells_[static_cast<size_t>(row)][static_cast<size_t>(column)] = {colour, measured, status};
}

const CCellCtrl::Cell* CCellCtrl::CellAt(int row, int column) const {
    // The pointer stays valid, as the store is sized only once, but a later SetCell overwrites
    // what it shows.
    if (row < 0 || column < 0 || static_cast<size_t>(row) >= cells_.size() ||
        static_cast<size_t>(column) >= cells_[static_cast<size_t>(row)].size()) {
        return nullptr;
    }
    return &cells_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

void CCellCtrl::DrawCell(int row, int column) {
    update(CellRect(row, column));
}

void CCellCtrl::DrawCursor() {
    update(CursorRect());
}

QRect CCellCtrl::CursorRect() const {
    // The end row is included: rows 0 to 9 at 20 pixels a row give a height of 200.
    const int top = cursorStartRow * CellHeight();
    return {cursorColumn * CellWidth(), top, CellWidth(), (cursorEndRow - cursorStartRow + 1) * CellHeight()};
}

void CCellCtrl::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < columns_; ++column) {
            if (!event->rect().intersects(CellRect(row, column))) continue;
            const Cell* cell = CellAt(row, column);
            const QRect inside = PaintFrame(painter, row, column);
            if (cell == nullptr) continue;
            painter.fillRect(inside, ToQColor(cell->measured == 1 ? cell->colour : PaleColour(cell->colour)));
            if (cell->measured == 1) PaintStatusIcon(painter, inside, cell->status);
        }
    }
    // Two nested one-pixel outlines.
    const QRect frame = CursorRect();
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    // drawRect with a one-pixel pen covers one pixel more than the width, hence the -1. A 26-pixel
    // frame gets lines at 0 and 25, then at 1 and 24.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.drawRect(frame.adjusted(1, 1, -2, -2));
}
