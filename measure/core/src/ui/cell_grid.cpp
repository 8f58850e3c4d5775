/*
 * Base widget for a grid of colour cells: it works out cell rectangles from the widget's current
 * size, paints the grey frame and centres a status icon. Painting code calls PaintFrame first,
 * colours the rectangle it returns and then calls PaintStatusIcon with that rectangle. The grid
 * size has to be set beforehand, as cells measure zero without it.
 */
#include "measure/core/ui/cell_grid.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

LabCellGrid::LabCellGrid(QWidget* parent) : QWidget(parent) {
    const QStyle* style = QApplication::style();
    noReadingIcon_ = style->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(16, 16);
    outOfToleranceIcon_ = style->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16);
}

void LabCellGrid::SetGridSize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
}

int LabCellGrid::SetupColorTransform() {
    return transform_.Setup(labProfile_);
}

void LabCellGrid::SetIcons(const QPixmap& noReading, const QPixmap& outOfTolerance) {
    noReadingIcon_ = noReading;
    outOfToleranceIcon_ = outOfTolerance;
}

int LabCellGrid::CellHeight() const {
    // Rounds down, so 100 pixels over 3 rows give 33 each and leave one pixel uncovered at the
    // bottom.
    return rows_ > 0 ? static_cast<int>(static_cast<double>(height()) / rows_) : 0;
}

int LabCellGrid::CellWidth() const {
    return columns_ > 0 ? static_cast<int>(static_cast<double>(width()) / columns_) : 0;
}

QRect LabCellGrid::CellRect(int row, int column) const {
    return {column * CellWidth(), row * CellHeight(), CellWidth(), CellHeight()};
}

QRect LabCellGrid::PaintFrame(QPainter& painter, int row, int column) const {
    const QRect cell = CellRect(row, column);
    painter.fillRect(cell, ToQColor(kCellFrameGrey));
    // The two-pixel inset on each side leaves the grey visible as a border; a 40-pixel cell keeps
    // 36 for colour.
    return cell.adjusted(2, 2, -2, -2);
}

void LabCellGrid::PaintStatusIcon(QPainter& painter, const QRect& inside, int16_t status) const {
    const QPixmap* icon = status == kCellNoReading         ? &noReadingIcon_
                          : status == kCellOutOfTolerance ? &outOfToleranceIcon_
                                                          : nullptr;
    if (icon == nullptr || icon->isNull()) return;
    painter.drawPixmap(inside.left() + (inside.width() - 16) / 2, inside.top() + (inside.height() - 16) / 2, 16, 16,
                       *icon);
}

QColor ToQColor(uint32_t rgb) {
    return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}
