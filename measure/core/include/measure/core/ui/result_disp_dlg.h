#pragma once
// The result dialog of the measuring plug-ins that read a whole chart at once: every
// patch as a cell of the measured colour (or target and measured colour split
// diagonally), flagged when it is too far from its target, laid out and labelled as
// the caller's record describes, accepted with OK or rejected with Cancel.

#include <QDialog>
#include <cstdint>
#include <vector>

#include "common/xcr_param.h"
#include "measure/core/ini_ctrl.h"
#include "measure/core/ui/cell_grid.h"

class MarkLegend;
class QLabel;
class QLineEdit;
class QPushButton;

// Display flags, in the record's order.
enum ResultDisplayFlag {
    kColumnsFromRight = 0,
    kRowsFromBottom,
    kRowMajor,
    kSplitCells,
    kRowLabels,
    kColumnLabels,
    kRowLabelsRight,
    kColumnLabelsBelow,
    kRowNumbersDescending,
    kColumnLettersDescending,
    kDisplayFlagCount,
};

struct RESULT_DISP_PARAM {
    char deviceName[65];  // at most 64 characters and the terminator
    char fileName[250];   // at most 249 characters and the terminator
    uint8_t uvFilter;     // non-zero: measured through the UV-cut filter
    int32_t rowLength;    // the dialog uses the low 16 bits
    uint8_t displayFlags[kDisplayFlagCount];
    int32_t patchCount;
    double* targets;   // patchCount x (L*, a*, b*)
    double* measured;  // patchCount x (L*, a*, b*)
};

// Control ids.
enum ResultDispControl {
    kIdResultHeading = 26002,
    kIdResultGrid = 26001,
    kIdResultOk = 26003,
    kIdResultCancel = 2,
    kIdResultLabel = 28003,
    kIdResultFilter = 28004,
    kIdResultPanel = 26048,
    kIdResultFileLabel = 29000,
    kIdResultFileName = 29001,
};

// The text ids of the dialog's controls; the file import's variant adds a row with
// the imported file's name.
struct ResultDialogTexts {
    int heading;
    int label;
    int uvFilter;
    int noFilter;
    int cancel;
    int ok;
    int fileLabel;  // 0: no file-name row
    int legend;     // what the cell marks mean: a legend under the grid and its tool tip
};
inline constexpr ResultDialogTexts kResultTexts = {1, 8, 9, 10, 3, 2, 0, 20};
inline constexpr ResultDialogTexts kImportResultTexts = {1, 7, 8, 9, 3, 2, 4, 20};

// The dialog with its title bar fits a 1024 x 768 screen: cells shrink below the
// chart's own size where a chart of few rows or many columns would not fit.
inline constexpr int kResultMaxWidth = 1024;
inline constexpr int kResultMaxHeight = 768 - 30;
// The two buttons side by side with a margin each side.
inline constexpr int kResultMinClientWidth = 250;

class CDrawCellCtrl : public LabCellGrid {
public:
    struct Cell {
        uint32_t target = 0;
        uint32_t measured = 0;
        int32_t status = 0;
    };

    explicit CDrawCellCtrl(QWidget* parent = nullptr) : LabCellGrid(parent) {}
    void SetSplit(bool split) { split_ = split; }
    // kind 0 stores the target colour, 1 the measured one (white without reading).
    void SetCell(int row, int column, float L, float a, float b, int16_t kind, int16_t status);
    void SetCellColour(int row, int column, uint32_t colour, int16_t kind, int16_t status);
    void DrawCell(int row, int column) { update(CellRect(row, column)); }
    const Cell* CellAt(int row, int column) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool split_ = false;
    std::vector<std::vector<Cell>> cells_;
};

class CResultDispDlg : public QDialog {
public:
    CResultDispDlg(const XCR_PARAM* param, const RESULT_DISP_PARAM& record, CIniCtrl* settings, QWidget* parent,
                   const ResultDialogTexts& texts = kResultTexts);

    // The plug-in's CIELAB profile for the grid's colours.
    void SetLabProfile(const std::string& path) { grid_->SetLabProfile(path); }
    // IDOK (1), IDCANCEL (2), -1 after an error the host showed, or the error code.
    int DoModal();

    // Escape and Cancel end the dialog with IDCANCEL.
    void reject() override { done(2); }

    int16_t DeltaEStatus(int16_t index, double L, double a, double b) const;
    double Threshold() const { return threshold_; }
    int GridRows() const { return rows_; }
    int GridColumns() const { return columns_; }
    int CellSize() const { return cellSize_; }
    CDrawCellCtrl* Grid() const { return grid_; }
    MarkLegend* Legend() const { return legend_; }
    QString RowLabel(int row) const;
    QString ColumnLabel(int column) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void accept() override {}

private:
    bool Initialise();
    void FillGrid();
    void LayoutControls();
    int FileRowHeight() const;
    int ClientWidth(int cellSize) const;
    int LegendRowHeight(int cellSize) const;
    void ChooseCellSize();
    int LargestCellThatFits() const;
    void CreateLabels(const QRect& rowStrip, const QRect& columnStrip);
    bool Flag(ResultDisplayFlag flag) const { return record_.displayFlags[flag] != 0; }

    const XCR_PARAM* param_;
    RESULT_DISP_PARAM record_;
    CIniCtrl* settings_;
    ResultDialogTexts texts_;
    double threshold_ = 10.0;
    int rows_ = 0;
    int columns_ = 0;
    int cellSize_ = 0;
    int legendRow_ = 0;
    int startError_ = 0;
    CDrawCellCtrl* grid_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* label_ = nullptr;
    QLabel* filter_ = nullptr;
    QWidget* panel_ = nullptr;
    QLabel* fileLabel_ = nullptr;
    QLineEdit* fileName_ = nullptr;
    MarkLegend* legend_ = nullptr;
    std::vector<QLabel*> rowLabels_;
    std::vector<QLabel*> columnLabels_;
};

// Copies text into a record field, cut to the field with its terminator.
template <size_t N>
void CopyField(char (&field)[N], const std::string& text) {
    const size_t length = std::min(text.size(), N - 1);
    std::copy_n(text.data(), length, field);
    field[length] = '\0';
}
