#pragma once
// The hand-held measurement's grid: one cell per chart patch as the patches lie on
// the printed chart, a pale target colour until the patch is measured, then the
// measured colour with an icon for a missing reading or one out of tolerance, and
// a black double frame over the cell or the column measured next. Used on the
// dialog's thread only: the measuring worker hands its cell updates over.

#include <cstdint>
#include <vector>

#include "measure/core/ui/cell_grid.h"

class CCellCtrl : public LabCellGrid {
public:
    struct Cell {
        uint32_t colour = 0;
        int16_t measured = 0;
        int16_t status = 0;
    };

    explicit CCellCtrl(QWidget* parent = nullptr) : LabCellGrid(parent) {}

    // The frame spans rows cursorStartRow..cursorEndRow of cursorColumn.
    int16_t cursorEndRow = 0;
    int16_t cursorStartRow = 0;
    int16_t cursorColumn = 0;

    // Converts the colour and stores the cell; draws nothing.
    void SetCell(int row, int column, float L, float a, float b, int16_t measured, int16_t status);
    // Stores a display colour as it is (a measured cell without reading stays white).
    void SetCellColour(int row, int column, uint32_t colour, int16_t measured, int16_t status);
    void DrawCell(int row, int column);
    void DrawCursor();
    const Cell* CellAt(int row, int column) const;

    // The pale version of a target colour: c x 0.3 + 128 a channel.
    static uint32_t PaleColour(uint32_t colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect CursorRect() const;
    std::vector<std::vector<Cell>> cells_;
};
