#pragma once
// What the measuring plug-ins' owner-drawn grids share: a grid of rows and
// columns that tiles the widget, the colour path from CIELAB to the display, the
// light grey frame of every cell with the colour inside it, and the icons of a
// missing reading and of a reading out of tolerance.

#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <string>

#include "measure/core/ui/lab_display_colour.h"

// Cell status.
inline constexpr int16_t kCellNoReading = 0;
inline constexpr int16_t kCellInTolerance = 1;
inline constexpr int16_t kCellOutOfTolerance = 2;

inline constexpr uint32_t kCellFrameGrey = MakeRgb(220, 220, 220);

class LabCellGrid : public QWidget {
public:
    explicit LabCellGrid(QWidget* parent = nullptr);

    // The list's rows and columns; cells are sized from the widget's size.
    void SetGridSize(int rows, int columns);
    int RowCount() const { return rows_; }
    int GetColumnCount() const { return columns_; }

    // 0, or the code of Part of the colour path (no or unreadable display profile).
    int SetupColorTransform();
    // The plug-in's CIELAB profile (set before SetupColorTransform).
    void SetLabProfile(std::string path) { labProfile_ = std::move(path); }
    // The icons of status 0 and status 2 (the system's error and warning icons by default).
    void SetIcons(const QPixmap& noReading, const QPixmap& outOfTolerance);
    const QPixmap& OutOfToleranceIcon() const { return outOfToleranceIcon_; }

    int CellHeight() const;
    int CellWidth() const;
    QRect CellRect(int row, int column) const;

protected:
    uint32_t DisplayColour(float L, float a, float b) const { return transform_.ToRgb(L, a, b); }
    // Grey frame, then the inside 2 pixels in; returns the inside.
    QRect PaintFrame(QPainter& painter, int row, int column) const;
    // The icon of a status centred in a rectangle (none for status 1).
    void PaintStatusIcon(QPainter& painter, const QRect& inside, int16_t status) const;

    int rows_ = 0;
    int columns_ = 0;

private:
    std::string labProfile_;
    LabDisplayTransform transform_;
    QPixmap noReadingIcon_;
    QPixmap outOfToleranceIcon_;
};

QColor ToQColor(uint32_t rgb);
