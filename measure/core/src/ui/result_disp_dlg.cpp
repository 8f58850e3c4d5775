/*
 * Shows measured chart patches as a grid of colours, marks those out of tolerance and lets the
 * user accept or cancel. DoModal runs Initialise, which derives rows and columns from the record,
 * sets the texts, chooses a cell size that fits, lays out the controls and fills the grid; only
 * then does the dialog open. The order matters, because the legend's height depends on its text,
 * the cell size on the legend's height, and the stored cell colours on the colour transform.
 * CDrawCellCtrl keeps the colours and status of each cell and paints them on demand.
 */
#include "measure/core/ui/result_disp_dlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <cstring>

#include "measure/core/ui/dialog_support.h"
#include "measure/core/ui/mark_legend.h"
#include "platform/ui/control_id.h"

namespace {

template <typename Widget>
Widget* MakeControl(QWidget* parent, int id) {
    auto* control = new Widget(parent);
    platform::ui::SetControlId(control, id);
    return control;
}

}  // namespace

// ---------------------------------------------------------------------------
// Grid

void CDrawCellCtrl::SetCell(int row, int column, float L, float a, float b, int16_t kind, int16_t status) {
    SetCellColour(row, column, DisplayColour(L, a, b), kind, status);
}

void CDrawCellCtrl::SetCellColour(int row, int column, uint32_t colour, int16_t kind, int16_t status) {
    // Cells are allocated on the first call with the grid size of that moment, so SetGridSize has
    // to come earlier.
    if (cells_.empty()) cells_.assign(static_cast<size_t>(rows_), std::vector<Cell>(static_cast<size_t>(columns_)));
    if (row < 0 || column < 0 || row >= rows_ || column >= columns_) return;
    Cell& cell = cells_[static_cast<size_t>(row)][static_cast<size_t>(column)];
    if (kind == 0) {
        cell.target = colour;
    } else {
        // A patch without a reading shows white whatever colour was passed, and its icon tells it
        // from a white patch.
        cell.measured = status == kCellNoReading ? kWhite : colour;
    }
    // Both kinds write the status, so the last call for a cell decides it. FillGrid therefore sets
    // the target first and the measured colour second.
    cell.status = status;
}

const CDrawCellCtrl::Cell* CDrawCellCtrl::CellAt(int row, int column) const {
    if (cells_.empty() || row < 0 || column < 0 || row >= rows_ || column >= columns_) return nullptr;
    return &cells_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

void CDrawCellCtrl::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < columns_; ++column) {
            // Cells outside the area to be repainted are skipped.
            if (!event->rect().intersects(CellRect(row, column))) continue;
            QRect inside = PaintFrame(painter, row, column);
            const Cell* cell = CellAt(row, column);
            // Until a first cell has been set there is nothing but the frame to draw.
            if (cell == nullptr) continue;
            if (split_) {
                // Target in the upper-left triangle, measured colour in the lower-right one.
                const int left = inside.left(), top = inside.top();
                const int right = inside.left() + inside.width() - 1, bottom = inside.top() + inside.height() - 1;
                painter.setPen(ToQColor(cell->target));
                painter.setBrush(ToQColor(cell->target));
                painter.drawPolygon(QPolygon({QPoint(left, top), QPoint(right, top), QPoint(left, bottom)}));
                painter.setPen(ToQColor(cell->measured));
                painter.setBrush(ToQColor(cell->measured));
                painter.drawPolygon(
                    QPolygon({QPoint(right, top + 1), QPoint(left + 1, bottom), QPoint(right, bottom)}));
            } else {
                painter.fillRect(inside, ToQColor(cell->measured));
            }
            // Drawn last so that the colours do not cover the icon.
            PaintStatusIcon(painter, inside, static_cast<int16_t>(cell->status & 0xFFFF));
        }
    }
}

// ---------------------------------------------------------------------------
// Dialog

CResultDispDlg::CResultDispDlg(const XCR_PARAM* param, const RESULT_DISP_PARAM& record, CIniCtrl* settings,
                               QWidget* parent, const ResultDialogTexts& texts)
    : QDialog(parent), param_(param), record_(record), settings_(settings), texts_(texts) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Provisional: this holds the run length until Initialise works out which way the runs lie.
    rows_ = static_cast<int16_t>(record.rowLength & 0xFFFF);
    if (settings_ != nullptr) threshold_ = ReadTolerance(*settings_, param);
    heading_ = MakeControl<QLabel>(this, kIdResultHeading);
    label_ = MakeControl<QLabel>(this, kIdResultLabel);
    filter_ = MakeControl<QLabel>(this, kIdResultFilter);
    panel_ = MakeControl<QWidget>(this, kIdResultPanel);
    panel_->setAutoFillBackground(true);
    QPalette palette = panel_->palette();
    palette.setColor(QPalette::Window, ToQColor(kCellFrameGrey));
    panel_->setPalette(palette);
    grid_ = MakeControl<CDrawCellCtrl>(this, kIdResultGrid);
    // Lets the mouse reach the panel beneath, whose tooltip carries the legend text.
    grid_->setAttribute(Qt::WA_TransparentForMouseEvents);
    ok_ = MakeControl<QPushButton>(this, kIdResultOk);
    cancel_ = MakeControl<QPushButton>(this, kIdResultCancel);
    // Together with the key handling in eventFilter, this keeps Enter from pressing a button.
    ok_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    if (texts_.fileLabel != 0) {
        fileLabel_ = MakeControl<QLabel>(this, kIdResultFileLabel);
        fileName_ = MakeControl<QLineEdit>(this, kIdResultFileName);
        fileName_->setReadOnly(true);
    }
    if (texts_.legend != 0) legend_ = new MarkLegend(this, grid_->OutOfToleranceIcon());
    connect(ok_, &QPushButton::clicked, this, [this] { done(1); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    // A key press goes to the child with the focus first, so each child is filtered. The dialog's
    // own keys come through keyPressEvent.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

int CResultDispDlg::DoModal() {
    // The result is either the start error, as settled with the host, or 1 for OK and 0 for
    // Cancel.
    if (!Initialise()) return startError_;
    return exec();
}

bool CResultDispDlg::Initialise() {
    CIniCtrl fallback;
    CIniCtrl& settings = settings_ != nullptr ? *settings_ : fallback;
    SetControlTextAndFont(settings, this, kIdResultFilter, record_.uvFilter != 0 ? texts_.uvFilter : texts_.noFilter);
    // Checked before the divisions below, which need a positive run length.
    if (rows_ <= 0 || record_.patchCount <= 0) {
        startError_ = HostHandledResult(param_, kXcrInternal, this);
        return false;
    }
    // The run length counts columns when runs are rows, and rows otherwise. 24 patches in runs of
    // 6 give 4 rows of 6 columns in row-major order, else 6 rows of 4 columns.
    if (Flag(kRowMajor)) {
        columns_ = rows_;
        rows_ = record_.patchCount / columns_;
    } else {
        columns_ = record_.patchCount / rows_;
    }
    // Fewer patches than one run divide to 0, which leaves no grid to show.
    if (rows_ <= 0 || columns_ <= 0) {
        startError_ = HostHandledResult(param_, kXcrInternal, this);
        return false;
    }
    for (const auto& [control, text] : {std::pair{kIdResultHeading, texts_.heading}, std::pair{kIdResultLabel, texts_.label},
                                        std::pair{kIdResultCancel, texts_.cancel}, std::pair{kIdResultOk, texts_.ok}}) {
        SetControlTextAndFont(settings, this, control, text);
    }
    if (legend_ != nullptr) SetControlTextAndFont(settings, this, kIdMarkLegendText, texts_.legend);
    // Needs the legend's text and font from the line above, since the wrapped height depends on
    // both.
    ChooseCellSize();
    if (fileLabel_ != nullptr) {
        const bool named = record_.fileName[0] != '\0';
        fileLabel_->setVisible(named);
        fileName_->setVisible(named);
        if (named) {
            SetControlTextAndFont(settings, this, kIdResultFileLabel, texts_.fileLabel);
            fileName_->setText(QString::fromUtf8(record_.fileName, static_cast<qsizetype>(strnlen(record_.fileName, sizeof record_.fileName))));
        }
    }
    setWindowTitle(QString::fromUtf8(record_.deviceName, static_cast<qsizetype>(strnlen(record_.deviceName, sizeof record_.deviceName))));
    LayoutControls();
    grid_->setFont(heading_->font());
    grid_->SetGridSize(rows_, columns_);
    // Has to precede FillGrid, because SetCell converts to a display colour at once and stores
    // only that.
    if (const int result = grid_->SetupColorTransform(); result != 0) {
        startError_ = HostHandledResult(param_, result, this);
        return false;
    }
    grid_->SetSplit(Flag(kSplitCells));
    FillGrid();
    if (texts_.legend != 0) panel_->setToolTip(LocalizedText(settings, texts_.legend));
    return true;
}

int16_t CResultDispDlg::DeltaEStatus(int16_t index, double L, double a, double b) const {
    if (index < 0) return kCellNoReading;
    // The limit itself counts as out: with a tolerance of 10, a difference of exactly 10.0 is
    // marked. Each patch holds three values, so patch 5 starts at offset 15.
    return DeltaE76(record_.targets + 3 * index, L, a, b) >= threshold_ ? kCellOutOfTolerance : kCellInTolerance;
}

void CResultDispDlg::FillGrid() {
    // The outer loop steps through runs and the inner one through the patches of a run, so patch
    // always follows the record's order.
    const int outer = Flag(kRowMajor) ? rows_ : columns_;
    const int inner = Flag(kRowMajor) ? columns_ : rows_;
    int patch = 0;
    for (int o = 0; o < outer; ++o) {
        for (int i = 0; i < inner && patch < record_.patchCount; ++i, ++patch) {
            int row = Flag(kRowMajor) ? o : i;
            int column = Flag(kRowMajor) ? i : o;
            // Mirroring changes only the place on screen. With 6 rows and 4 columns in
            // column-major order, patch 7 is o = 1, i = 1, at row 1; counted from the bottom it
            // moves to row 6 - 1 - 1 = 4.
            if (Flag(kRowsFromBottom)) row = rows_ - 1 - row;
            if (Flag(kColumnsFromRight)) column = columns_ - 1 - column;
            const double* target = record_.targets + 3 * patch;
            const double* measured = record_.measured + 3 * patch;
            grid_->SetCell(row, column, static_cast<float>(target[0]), static_cast<float>(target[1]),
                           static_cast<float>(target[2]), 0, kCellInTolerance);
            const int16_t status =
                DeltaEStatus(static_cast<int16_t>(patch), measured[0], measured[1], measured[2]);
            grid_->SetCell(row, column, static_cast<float>(measured[0]), static_cast<float>(measured[1]),
                           static_cast<float>(measured[2]), 1, status);
        }
    }
}

int CResultDispDlg::FileRowHeight() const {
    // The row is 21 pixels high plus a gap of 6.
    return fileLabel_ != nullptr && record_.fileName[0] != '\0' ? 27 : 0;
}

// A chart of one or two columns would give a window narrower than its two buttons
// and too narrow for the legend's words: such a window is widened to hold them.
int CResultDispDlg::ClientWidth(int cellSize) const {
    return std::max(kResultMinClientWidth, columns_ * cellSize + 35 + (Flag(kRowLabels) ? cellSize + 32 : 2 * cellSize));
}

// The legend row under the grey panel: the legend and 6 pixels above it.
int CResultDispDlg::LegendRowHeight(int cellSize) const {
    const int height = legend_ != nullptr ? legend_->HeightForWidth(ClientWidth(cellSize) - 35) : 0;
    return height > 0 ? height + 6 : 0;
}

// The chart's own cell size, unless the dialog would not fit the screen. The legend
// wraps taller as narrower cells make the window narrower, so the room kept for it
// is widened until it holds.
void CResultDispDlg::ChooseCellSize() {
    legendRow_ = 0;
    for (int pass = 0; pass < 4; ++pass) {
        // The chart alone would get 528 pixels of height: 6 rows allow cells of 88, 24 rows cells
        // of 22. LargestCellThatFits already subtracts the legend room found by the previous pass.
        cellSize_ = std::min(528 / rows_, LargestCellThatFits());
        const int needed = LegendRowHeight(cellSize_);
        if (needed <= legendRow_) break;
        legendRow_ = needed;
    }
    // Drops any surplus room, so that the layout uses the height that belongs to the final cell
    // size.
    legendRow_ = LegendRowHeight(cellSize_);
}

// The dialog is (n + k) cells plus a fixed frame wide and (m + k') cells plus a
// fixed frame high, by the label strips it shows (see LayoutControls).
int CResultDispDlg::LargestCellThatFits() const {
    // These sums must stay in step with ClientWidth and with the height in LayoutControls, or the
    // chosen cell could overflow the limits. A side with a label strip trades one cell of margin
    // for a fixed number of pixels: 32 for rows, 30 for columns.
    const bool rowLabels = Flag(kRowLabels), columnLabels = Flag(kColumnLabels);
    const int widthCells = columns_ + (rowLabels ? 1 : 2), widthFrame = 35 + (rowLabels ? 32 : 0);
    const int heightCells = rows_ + (columnLabels ? 1 : 2);
    const int heightFrame = 137 + (columnLabels ? 30 : 0) + FileRowHeight() + legendRow_;
    // At least 1, so that the cell size stays positive even when the frame alone uses up the
    // limit.
    return std::max(1, std::min((kResultMaxWidth - widthFrame) / widthCells, (kResultMaxHeight - heightFrame) / heightCells));
}

void CResultDispDlg::LayoutControls() {
    const int n = columns_, m = rows_, c = cellSize_;
    const int fileRow = FileRowHeight();
    const int g = ClientWidth(c);
    const int h = m * c + 137 + (Flag(kColumnLabels) ? c + 30 : 2 * c) + fileRow + legendRow_;
    CentreOver(this, parentWidget(), g, h);

    heading_->setGeometry(19, 12, g - 35, 41);
    if (fileLabel_ != nullptr) {
        fileLabel_->setGeometry(19, fileRow != 0 ? 59 : 53, 100, fileRow != 0 ? 21 : 0);
        fileName_->setGeometry(119, fileRow != 0 ? 59 : 53, g - 135, fileRow != 0 ? 21 : 0);
    }
    label_->setGeometry(19, 59 + fileRow, 100, 21);
    filter_->setGeometry(119, 59 + fileRow, g - 135, 21);
    // What remains is the grid and its margins. For 6 rows of 40 pixels without column labels that
    // is 240 + 80 = 320.
    panel_->setGeometry(19, 92 + fileRow, g - 35, h - 137 - fileRow - legendRow_);
    // The legend lies between the panel and the buttons.
    if (legend_ != nullptr) legend_->Place(QRect(19, h - 45 - legendRow_ + 6, g - 35, std::max(0, legendRow_ - 6)));

    // By default the grid sits one cell inside the panel, which starts at 19 and 92 + fileRow. A
    // strip on the left or above replaces that margin: 25 + 20 + 6 = 51, and 98 + 18 + 6 = 122.
    int left = c + 19, top = c + 92 + fileRow;
    QRect rowStrip, columnStrip;
    if (Flag(kColumnLabels) && !Flag(kColumnLabelsBelow)) top = 122 + fileRow;
    if (Flag(kRowLabels) && !Flag(kRowLabelsRight)) left = 51;
    const int right = left + n * c, bottom = top + m * c;
    if (Flag(kColumnLabels)) {
        columnStrip = Flag(kColumnLabelsBelow) ? QRect(left, bottom + 6, n * c, 18) : QRect(left, 98 + fileRow, n * c, 18);
    }
    if (Flag(kRowLabels)) rowStrip = Flag(kRowLabelsRight) ? QRect(right + 6, top, 20, m * c) : QRect(25, top, 20, m * c);
    CreateLabels(rowStrip, columnStrip);
    grid_->setGeometry(left, top, n * c, m * c);
    // Keeps the grey panel behind the grid and the labels, which are its siblings and not its
    // children.
    panel_->lower();

    // 220 is two buttons of 95 with 30 between them, so the second starts 125 after the first.
    const int x0 = (g - 220) / 2;
    ok_->setGeometry(x0, h - 33, 95, 21);
    cancel_->setGeometry(x0 + 125, h - 33, 95, 21);
}

void CResultDispDlg::CreateLabels(const QRect& rowStrip, const QRect& columnStrip) {
    const int c = cellSize_;
    const auto make = [this](const QString& text, const QRect& rect) {
        // The labels share one id, so they are reached through rowLabels_ and columnLabels_
        // instead.
        auto* label = MakeControl<QLabel>(this, 0xFFFF);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(heading_->font());
        label->setText(text);
        label->setGeometry(rect);
        label->show();
        return label;
    };
    if (Flag(kRowLabels)) {
        for (int k = 0; k < rows_; ++k) {
            // With 6 rows, descending numbers run from 6 at the top to 1.
            const int number = Flag(kRowNumbersDescending) ? rows_ - k : k + 1;
            rowLabels_.push_back(make(QString::number(number), QRect(rowStrip.left(), rowStrip.top() + k * c, rowStrip.width(), c)));
        }
    }
    if (Flag(kColumnLabels)) {
        for (int k = 0; k < columns_; ++k) {
            // With 4 columns, descending letters begin at 'A' - 1 + 4, which is D, and end at A.
            const int code = Flag(kColumnLettersDescending) ? 'A' - 1 + columns_ - k : 'A' + k;
            columnLabels_.push_back(
                make(QString(QChar(code)), QRect(columnStrip.left() + k * c, columnStrip.top(), c, columnStrip.height())));
        }
    }
}

QString CResultDispDlg::RowLabel(int row) const {
    // Without a row strip the list is empty, and every row gives an empty string.
    return row >= 0 && static_cast<size_t>(row) < rowLabels_.size() ? rowLabels_[static_cast<size_t>(row)]->text()
                                                                     : QString();
}

QString CResultDispDlg::ColumnLabel(int column) const {
    return column >= 0 && static_cast<size_t>(column) < columnLabels_.size()
               ? columnLabels_[static_cast<size_t>(column)]->text()
               : QString();
}

void CResultDispDlg::keyPressEvent(QKeyEvent* event) {
    // The filter is installed on the children only, so the dialog applies the same rules to its
    // own keys by calling it directly.
    if (eventFilter(this, event)) return;
    QDialog::keyPressEvent(event);
}

bool CResultDispDlg::eventFilter(QObject* watched, QEvent* event) {
    // Swallowed in both forms of the event, so the shortcut does not close the dialog.
    if (IsAltF4(event)) return true;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter never ends the dialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    // For the dialog's own call, false hands the key on to QDialog::keyPressEvent, where Escape
    // still rejects.
    return watched == this ? false : QDialog::eventFilter(watched, event);
}
