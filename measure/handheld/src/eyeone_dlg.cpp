/*
 * Runs the measurement as a loop between two threads. The worker polls for a press, reads the
 * strip or patch under the cursor, beeps and queues the samples to the dialog's thread, which
 * stores them, marks the cells, moves the cursor and updates arrows and Finish. busy_ is the
 * handshake: the worker sets it before it copies the cursor, the dialog clears it once the reading
 * is processed, and operator input is ignored in between. A mode change replaces the worker, and
 * Finish copies the readings into the request and has the chart verified.
 */
#include "measure/handheld/eyeone_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>

#include "measure/core/ui/dialog_support.h"
#include "measure/core/ui/mark_legend.h"
#include "measure/handheld/awaiting_press.h"
#include "measure/handheld/eyeone_sdk.h"
#include "platform/clock.h"
#include "platform/ui/beep.h"
#include "platform/ui/control_id.h"
#include "platform/ui/message_box.h"

namespace {

// These index arrows_, arrowButtons_ and kArrowIds alike, so the three must keep the same order.
// It is also the order in which FocusFirstArrow looks for an enabled arrow.
constexpr int kUp = 0, kDown = 1, kLeft = 2, kRight = 3;
constexpr int kArrowIds[4] = {kIdArrowUp, kIdArrowDown, kIdArrowLeft, kIdArrowRight};
constexpr int kPollMs = 10;
constexpr int kTextMismatchQuestion = 800;
constexpr int kTextMarkLegend = 20;

template <typename Widget>
Widget* MakeControl(QWidget* parent, int id) {
    // The parent owns the control, as usual in Qt, so the dialog never deletes one itself. The id
    // is what SetControlTextAndFont and SetDefaultButton go by.
    auto* control = new Widget(parent);
    platform::ui::SetControlId(control, id);
    return control;
}

// The verification's result as a plug-in result.
int MapVerifyResult(int result) {
    switch (result) {
        case kIdOk:
            return kXcrSuccess;
        case kIdFailed:
            return kXcrInvalidCall;
        case kIdMismatch:
            return kXcrChartMismatch;
        case kIdNoMemory:
            return kXcrOutOfMemory;
        default:
            return kXcrInternal;
    }
}

}  // namespace

void PlayBeep(int16_t status) {
    // Called from the worker, so the tone comes before the dialog has processed the reading. A
    // status outside the three known ones is silent.
    if (status == kCellNoReading) {
        platform::ui::Beep(170, 300);
    } else if (status == kCellInTolerance || status == kCellOutOfTolerance) {
        platform::ui::Beep(400, 90);
    }
}

CEyeOneDlg::CEyeOneDlg(const EyeOneDlgSetup& setup, QWidget* parent)
    : QDialog(parent), setup_(setup), settings_(TheMeasureApp().Settings()) {
    total_ = setup.request.totalCount;
    stripLength_ = setup.request.rowLength;
    tolerance_ = ReadTolerance(settings_, setup.request.param);
    // No close box; Alt+F4 and the close request do nothing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle("Eye-One");

    group_ = MakeControl<QGroupBox>(this, kIdModeGroup);
    stripRadio_ = MakeControl<QRadioButton>(this, kIdStripMode);
    spotRadio_ = MakeControl<QRadioButton>(this, kIdSpotMode);
    instructions_ = MakeControl<QLabel>(this, kIdInstructions);
    static_cast<QLabel*>(instructions_)->setWordWrap(true);
    cancel_ = MakeControl<QPushButton>(this, kIdCancel);
    finish_ = MakeControl<QPushButton>(this, kIdFinish);
    label_ = MakeControl<QLabel>(this, kIdLabel);
    filterLine_ = MakeControl<QLabel>(this, kIdFilterLine);
    // Same order as kUp, kDown, kLeft, kRight, because one loop index serves icon, id and button.
    const QStyle::StandardPixmap arrowIcons[4] = {QStyle::SP_ArrowUp, QStyle::SP_ArrowDown, QStyle::SP_ArrowLeft,
                                                  QStyle::SP_ArrowRight};
    for (int i = 0; i < 4; ++i) {
        arrowButtons_[i] = MakeControl<QPushButton>(this, kArrowIds[i]);
        arrowButtons_[i]->setIcon(style()->standardIcon(arrowIcons[i]));
    }
    grid_ = MakeControl<CCellCtrl>(this, kIdGrid);
    // The grid takes no input: clicks on it reach the dialog.
    grid_->setAttribute(Qt::WA_TransparentForMouseEvents);
    grid_->SetLabProfile(setup.labProfile);
    legend_ = new MarkLegend(this, grid_->OutOfToleranceIcon());

    connect(stripRadio_, &QRadioButton::clicked, this, [this] { OnStripMode(); });
    connect(spotRadio_, &QRadioButton::clicked, this, [this] { OnSpotMode(); });
    connect(arrowButtons_[kLeft], &QPushButton::clicked, this, [this] { OnArrowLeft(); });
    connect(arrowButtons_[kRight], &QPushButton::clicked, this, [this] { OnArrowRight(); });
    connect(arrowButtons_[kUp], &QPushButton::clicked, this, [this] { OnArrowUp(); });
    connect(arrowButtons_[kDown], &QPushButton::clicked, this, [this] { OnArrowDown(); });
    connect(finish_, &QPushButton::clicked, this, [this] { OnFinish(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    // Key presses go to the focused control first, so each one is watched to let the dialog's keys
    // work wherever the focus is. The row and column labels are created later, in Initialise, and
    // are not watched.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

CEyeOneDlg::~CEyeOneDlg() {
    // A std::thread destroyed while joinable terminates the program, so the worker is joined here
    // for every way out.
    StopWorker();
}

int CEyeOneDlg::DoModal() {
    // A failed start never shows the dialog; EndWithError has left the code in startError_.
    if (!Initialise()) return startError_;
    CentreOver(this, parentWidget(), width(), height());
    const int result = exec();
    // The worker reads the sheet's targets through the request's pointer, so it has to be over
    // before the caller gets control back.
    StopWorker();
    return result;
}

void CEyeOneDlg::EndWithError(int code) {
    const int result = HostHandledResult(setup_.request.param, code, this);
    // During Initialise the dialog is not yet shown and exec has not started, so there is nothing
    // for done to end; the code is kept for DoModal instead.
    if (isVisible()) {
        done(result);
    } else {
        startError_ = result;
    }
}

bool CEyeOneDlg::Initialise() {
    // Only whole strips are accepted: 100 patches in rows of 10 pass, 105 do not. The grid is at
    // most 528 pixels high, so a longer strip would give rows of height 0.
    if (total_ <= 0 || stripLength_ <= 0 || total_ % stripLength_ != 0 || stripLength_ > 528) {
        EndWithError(kXcrInternal);
        return false;
    }
    strips_ = total_ / stripLength_;
    measuredGrid_.assign(static_cast<size_t>(stripLength_),
                         std::vector<std::array<double, 3>>(static_cast<size_t>(strips_), {0, 0, 0}));
    // Integer division: 22 patches a strip give rows of 24 pixels and columns of 24 * 13 / 12 =
    // 26.
    rowHeight_ = 528 / stripLength_;
    columnWidth_ = rowHeight_ * 13 / 12;

    // Row labels from the strip length at the top down to 1, column letters from A at the right.
    for (int row = 0; row < stripLength_; ++row) {
        auto* label = MakeControl<QLabel>(this, 0xFFFF);
        label->setAlignment(Qt::AlignCenter);
        label->setText(QString::number(stripLength_ - row));
        rowLabels_.push_back(label);
    }
    for (int column = 0; column < strips_; ++column) {
        auto* label = MakeControl<QLabel>(this, 0xFFFF);
        label->setAlignment(Qt::AlignCenter);
        // Character 65 is A: with three strips column 0 gets 67, C, and column 2 gets 65, A.
        label->setText(QString(QChar(64 + strips_ - column)));
        columnLabels_.push_back(label);
    }
    LayoutControls();

    // Pairs of control id and text number.
    const int ids[][2] = {{kIdModeGroup, 2}, {kIdStripMode, 3}, {kIdSpotMode, 4}, {kIdInstructions, 5},
                          {kIdCancel, 6},    {kIdFinish, 7},    {kIdLabel, 10}, {kIdMarkLegendText, kTextMarkLegend}};
    for (const auto& [control, text] : ids) SetControlTextAndFont(settings_, this, control, text);
    PlaceLegend();
    SetControlTextAndFont(settings_, this, kIdFilterLine, setup_.filter == 1 ? 12 : 11);
    // Has to follow the loop above, which gives the instructions their font.
    grid_->setFont(instructions_->font());
    if (auto* group = qobject_cast<QGroupBox*>(group_); group != nullptr) group->setTitle(LocalizedText(settings_, 2));

    // Must precede the first SetCell, which sizes the cell store from these numbers for good.
    grid_->SetGridSize(stripLength_, strips_);
    if (const int result = grid_->SetupColorTransform(); result != 0) {
        EndWithError(result);
        return false;
    }
    for (int row = 0; row < stripLength_; ++row) {
        for (int column = 0; column < strips_; ++column) {
            // Measured flag 0 makes the grid paint the target in its pale version.
            const double* target = setup_.request.sheetTargets + 3 * SheetIndex(row, column);
            grid_->SetCell(row, column, static_cast<float>(target[0]), static_cast<float>(target[1]),
                           static_cast<float>(target[2]), 0, 0);
        }
    }
    for (QPushButton* arrow : arrowButtons_) arrow->setEnabled(false);
    finish_->setEnabled(false);
    // The bottom right cell is sheet index 0, the first patch to read. Cursor and mode are set
    // before the worker starts, since it takes its mode at the start and the cursor at the first
    // press.
    currentRow_ = stripLength_ - 1;
    currentColumn_ = strips_ - 1;
    stripRadio_->setChecked(true);
    mode_ = 0;
    SetCursorCell();
    StartWorker();
    SetAwaitingPress(true);
    return true;
}

void CEyeOneDlg::LayoutControls() {
    const int w = columnWidth_, h = rowHeight_, S = strips_, N = stripLength_;
    // W and H are the grid's size plus one column and one row; the controls on the right and at
    // the bottom are placed from them.
    const int W = w * (S + 1), H = h * (N + 1);
    const QRect grid(w + 19, h + 12, w * S, h * N);
    grid_->setGeometry(grid);
    const int fontHeight = instructions_->fontMetrics().height();
    for (int row = 0; row < N; ++row) {
        // QRect::right() is the last pixel inside, so the 1 steps out of the grid and the 6 is the
        // gap.
        rowLabels_[static_cast<size_t>(row)]->setGeometry(grid.right() + 1 + 6,
                                                          grid.top() + (h - fontHeight) / 2 + row * h, 20, fontHeight);
    }
    const int bottom = grid.top() + grid.height();
    for (int column = 0; column < S; ++column) {
        columnLabels_[static_cast<size_t>(column)]->setGeometry(grid.left() + column * w, bottom + 6, w, 18);
    }
    label_->setGeometry(grid.left(), H + 51, 100, 21);
    filterLine_->setGeometry(grid.left() + 100, H + 51, grid.left() + grid.width() - (grid.left() + 100), 21);
    group_->setGeometry(W + 76, 12, 229, 71);
    stripRadio_->setGeometry(W + 88, 32, 205, 15);
    spotRadio_->setGeometry(W + 88, 56, 205, 15);
    instructions_->setGeometry(W + 81, 101, 219, 62);
    arrowButtons_[kUp]->setGeometry(W + 173, 193, 35, 33);
    arrowButtons_[kLeft]->setGeometry(W + 133, 236, 35, 33);
    arrowButtons_[kRight]->setGeometry(W + 213, 236, 35, 33);
    arrowButtons_[kDown]->setGeometry(W + 173, 279, 35, 33);
    finish_->setGeometry(W + 80, H + 51, 95, 21);
    cancel_->setGeometry(W + 205, H + 51, 95, 21);
    // The radio buttons are siblings of the group box, not its children, so the box must lie
    // behind them or it would cover them and take their clicks.
    group_->lower();
    setFixedSize(W + 325, H + 88);
}

// The legend of the grid's marks fills the free room of the right-hand column,
// under the arrow buttons and above Finish and Cancel.
void CEyeOneDlg::PlaceLegend() {
    const int W = columnWidth_ * (strips_ + 1), H = rowHeight_ * (stripLength_ + 1);
    // The down arrow ends at 279 + 33 = 312, and 12 pixels stay free above Finish at H + 51. With
    // 22 rows of 24 pixels H is 552 and the room is 261.
    const int top = 330, room = H + 51 - 12 - top;
    legend_->Place(QRect(W + 81, top, 219, std::min(room, legend_->HeightForWidth(219))));
}

QString CEyeOneDlg::RowLabel(int row) const {
    return row >= 0 && static_cast<size_t>(row) < rowLabels_.size() ? rowLabels_[static_cast<size_t>(row)]->text()
                                                                     : QString();
}

QString CEyeOneDlg::ColumnLabel(int column) const {
    return column >= 0 && static_cast<size_t>(column) < columnLabels_.size()
               ? columnLabels_[static_cast<size_t>(column)]->text()
               : QString();
}

// ---------------------------------------------------------------------------
// Workers

void CEyeOneDlg::StartWorker() {
    // The old worker is joined before the flag is cleared; the other way round it could miss the
    // stop and run beside the new one.
    StopWorker();
    stopWorker_ = false;
    // The worker keeps the mode it was started with and leaves its loop when mode_ no longer
    // matches.
    const int mode = mode_.load();
    worker_ = std::thread([this, mode] { WorkerLoop(mode); });
}

void CEyeOneDlg::StopWorker() {
    if (!worker_.joinable()) return;
    stopWorker_ = true;
    // Blocks until the worker leaves its loop, which includes a reading in progress. Readings
    // already queued are still delivered afterwards while the dialog exists.
    worker_.join();
}

void CEyeOneDlg::WorkerLoop(int mode) {
    const bool simulation = setup_.simulation;
    if (!simulation) OXi1_SetScanMethod(mode);
    std::vector<float> samples(static_cast<size_t>(stripLength_) * 3);
    std::vector<float*> pointers(static_cast<size_t>(stripLength_));
    // The scan takes one pointer per patch, here all into one buffer, so samples must not be
    // resized while the worker runs.
    for (int k = 0; k < stripLength_; ++k) pointers[static_cast<size_t>(k)] = &samples[static_cast<size_t>(k) * 3];
    // The queued call runs in the dialog thread's event loop. The lambdas capture their data by
    // value, so the worker may refill its buffers at once, and Qt drops calls still queued for a
    // destroyed dialog.
    const auto post = [this](auto function) { QMetaObject::invokeMethod(this, std::move(function), Qt::QueuedConnection); };

    while (!stopWorker_) {
        bool measureNow = false;
        // While the dialog processes a reading the worker does not ask for the next.
        if (!busy_) {
            if (simulation) {
                // Busy before the press is taken: the dialog then swallows a press that
                // comes while this reading is made instead of keeping it for another.
                if (simulatedPress_) {
                    busy_ = true;
                    simulatedPress_ = false;
                    measureNow = true;
                }
            } else {
                switch (OXi1_KeyPressed()) {
                    case kKeyMeasure:
                        measureNow = true;
                        break;
                    case kKeyWait:
                        break;
                    case kKeyInstrumentError:
                        post([this] { OnWorkerDone(kXcrInstrumentError); });
                        return;
                    default:
                        post([this] { OnWorkerDone(kXcrInternal); });
                        return;
                }
            }
        }
        if (!measureNow) {
            // Looked at only when there was no press, so a press already taken is still read and
            // handed over before the worker leaves.
            if (finishRequested_ || cancelRequested_ || mode_ != mode) return;
            platform::CurrentClock().Sleep(kPollMs);
            continue;
        }
        // Set before the cursor is copied: the operator's handlers do nothing while busy, so the
        // position belongs to this reading. It stays set until the dialog has processed the
        // result.
        busy_ = true;
        const int column = currentColumn_;
        const int row = currentRow_;
        // Patches the scan does not fill are handed over as 0 instead of the previous strip's
        // values.
        std::fill(samples.begin(), samples.end(), 0.0f);
        if (mode == 0) {
            // No switch to spot mode while a strip is read.
            post([this] { spotRadio_->setEnabled(false); });
            // Sheet index of the column's bottom patch: with 3 strips of 10, column 2 starts at 0
            // and column 1 at 10.
            const int base = (strips_ - 1 - column) * stripLength_;
            int count = stripLength_;
            bool ok = true;
            if (simulation) {
                for (int k = 0; k < stripLength_; ++k) {
                    for (int c = 0; c < 3; ++c)
                        samples[static_cast<size_t>(k * 3 + c)] =
                            static_cast<float>(setup_.request.sheetTargets[(base + k) * 3 + c]);
                }
            } else {
                ok = OXi1_LabScan(pointers.data(), stripLength_, &count) == 0;
            }
            // The strip's tone tells only whether the scan succeeded; tolerance is checked patch
            // by patch in OnStripRead.
            PlayBeep(ok ? kCellInTolerance : kCellNoReading);
            post([this, samples, ok, count, column] { OnStripRead(samples, ok, count, column); });
        } else {
            const int index = SheetIndex(row, column);
            bool ok = true;
            std::vector<float> sample(3, 0.0f);
            if (simulation) {
                for (int c = 0; c < 3; ++c)
                    sample[static_cast<size_t>(c)] = static_cast<float>(setup_.request.sheetTargets[index * 3 + c]);
            } else {
                ok = OXi1_LabSpot(sample.data()) == 0;
            }
            // CheckDeltaE can run on this thread because the targets, total and tolerance it reads
            // are fixed before the worker starts.
            PlayBeep(ok ? CheckDeltaE(index, sample.data()) : kCellNoReading);
            post([this, sample, ok, row, column] { OnSpotRead(sample, ok, row, column); });
        }
    }
}

void CEyeOneDlg::OnStripRead(std::vector<float> samples, bool ok, int count, int column) {
    // Samples run from the bottom of the column upwards, so sample k belongs to row stripLength_ -
    // 1 - k.
    const int base = (strips_ - 1 - column) * stripLength_;
    int16_t status = kCellNoReading;
    for (int k = 0; k < stripLength_; ++k) {
        const int row = stripLength_ - 1 - k;
        const float* sample = &samples[static_cast<size_t>(k) * 3];
        // A failed scan keeps the patches it got: with count 7 of 10, samples 0 to 6 are checked
        // as usual and 7 to 9, the rows 2 to 0, are marked as without reading.
        status = !ok && k >= count ? kCellNoReading : CheckDeltaE(base + k, sample);
        measuredGrid_[static_cast<size_t>(row)][static_cast<size_t>(column)] = {sample[0], sample[1], sample[2]};
        grid_->SetCell(row, column, sample[0], sample[1], sample[2], 1, status);
        grid_->DrawCell(row, column);
    }
    // After the loop status is that of the top row, the last one read. If it has no reading the
    // cursor stays so that the strip can be read again; a patch out of tolerance does not hold it
    // back.
    if (status != kCellNoReading) currentColumn_ = std::max(0, column - 1);
    SetCursorCell();
    spotRadio_->setEnabled(true);
    UpdateNavigation();
    UpdateFinish();
    ++readings_;
    // Cleared after the cursor has moved, because the worker may take the next press at once and
    // copy the position.
    busy_ = false;
    SetAwaitingPress(true);
}

void CEyeOneDlg::OnSpotRead(std::vector<float> sample, bool ok, int row, int column) {
    const int16_t status = ok ? CheckDeltaE(SheetIndex(row, column), sample.data()) : kCellNoReading;
    measuredGrid_[static_cast<size_t>(row)][static_cast<size_t>(column)] = {sample[0], sample[1], sample[2]};
    grid_->SetCell(row, column, sample[0], sample[1], sample[2], 1, status);
    grid_->DrawCell(row, column);
    // The cursor climbs the column and then goes to the bottom of the next one to the left: with
    // 10 rows, (0, 2) is followed by (9, 1). At (0, 0), the last patch, it stays, as it does after
    // a failed reading.
    if (status != kCellNoReading) {
        if (row > 0) {
            currentRow_ = row - 1;
        } else if (column > 0) {
            currentRow_ = stripLength_ - 1;
            currentColumn_ = column - 1;
        }
    }
    SetCursorCell();
    UpdateNavigation();
    UpdateFinish();
    ++readings_;
    busy_ = false;
    SetAwaitingPress(true);
}

void CEyeOneDlg::SetAwaitingPress(bool awaiting) {
    // Only the simulated button is the dialog's own to report; the instrument's is read by the worker.
    if (setup_.simulation) setProperty(kAwaitingPressProperty, awaiting);
}

void CEyeOneDlg::OnWorkerDone(int code) {
    // The worker has returned by now, so there is no further reading to wait for.
    EndWithError(code);
}

int16_t CEyeOneDlg::CheckDeltaE(int index, const float* sample) const {
    // An index outside the sheet counts as no reading, which keeps the target lookup within the
    // array.
    if (index < 0 || index >= total_) return kCellNoReading;
    const double dE = DeltaE76(setup_.request.sheetTargets + 3 * index, sample[0], sample[1], sample[2]);
    // The limit itself is already out: at a tolerance of 10 a difference of 10.0 is marked and 9.9
    // is not.
    return dE >= tolerance_ ? kCellOutOfTolerance : kCellInTolerance;
}

// ---------------------------------------------------------------------------
// Cursor, navigation and Finish

bool CEyeOneDlg::Measured(int row, int column) const {
    const CCellCtrl::Cell* cell = grid_->CellAt(row, column);
    return cell != nullptr && cell->measured == 1;
}

int CEyeOneDlg::FailedRow(int column) const {
    // Searches in reading order, from the bottom up, so the result is the first patch to repeat.
    // Cells not measured yet do not count as failed.
    for (int row = stripLength_ - 1; row >= 0; --row) {
        const CCellCtrl::Cell* cell = grid_->CellAt(row, column);
        if (cell != nullptr && cell->measured == 1 && cell->status == kCellNoReading) return row;
    }
    return -1;
}

bool CEyeOneDlg::AnyColumnFailed() const {
    for (int column = 0; column < strips_; ++column) {
        if (ColumnHasFailed(column)) return true;
    }
    return false;
}

void CEyeOneDlg::SetCursorCell() {
    grid_->cursorColumn = static_cast<int16_t>(currentColumn_);
    // Strip mode frames the whole column, spot mode the single cell at the cursor.
    if (mode_ == 0) {
        grid_->cursorStartRow = 0;
        grid_->cursorEndRow = static_cast<int16_t>(stripLength_ - 1);
    } else {
        grid_->cursorStartRow = grid_->cursorEndRow = static_cast<int16_t>(currentRow_);
    }
    // The whole grid is repainted, which also removes the old frame.
    grid_->update();
}

void CEyeOneDlg::RedrawCursorCells() {
    grid_->update();
}

void CEyeOneDlg::UpdateNavigation() {
    const int r = currentRow_, c = currentColumn_;
    const bool last = c == strips_ - 1;
    bool up = false, down = false, left = false;
    const bool right = !last || c == 0;
    // A column with a missing reading locks all four arrows, so the operator cannot leave it by
    // them until it has been read again.
    if (!ColumnHasFailed(c)) {
        if (mode_ == 0) {
            // Row 0 is read last, so a measured top cell stands for a column that has been read.
            left = c > 0 && Measured(0, c);
        } else {
            up = r > 0 && Measured(r, c);
            down = r < stripLength_ - 1;
            // In spot mode left is open when the neighbour is measured already, or when it is the
            // next to read: this column is done to the top and the neighbour is measured up to the
            // row below. From (9, 2) of 10 rows, a measured (0, 2) is enough.
            left = c > 0 && (Measured(r, c - 1) ||
                             (Measured(0, c) && (r == stripLength_ - 1 || Measured(r + 1, c - 1))));
        }
        arrows_[kUp] = up;
        arrows_[kDown] = down;
        arrows_[kLeft] = left;
        arrows_[kRight] = right;
    } else {
        std::fill(std::begin(arrows_), std::end(arrows_), false);
    }
    // Taken before the buttons change, because Qt moves the focus away from a widget that is being
    // disabled.
    const QWidget* focus = QApplication::focusWidget();
    bool focusLost = false;
    for (int i = 0; i < 4; ++i) {
        if (!arrows_[i] && focus == arrowButtons_[i]) focusLost = true;
        arrowButtons_[i]->setEnabled(arrows_[i]);
    }
    if (focusLost) FocusFirstArrow();
}

void CEyeOneDlg::FocusFirstArrow() {
    for (int i = 0; i < 4; ++i) {
        if (arrows_[i]) {
            arrowButtons_[i]->setFocus();
            SetDefaultButton(kArrowIds[i]);
            return;
        }
    }
    (mode_ == 0 ? stripRadio_ : spotRadio_)->setFocus();
    // No button has id 0, so this clears the default mark from all of them.
    SetDefaultButton(0);
}

void CEyeOneDlg::SetDefaultButton(int id) {
    for (QPushButton* button : {arrowButtons_[kUp], arrowButtons_[kDown], arrowButtons_[kLeft],
                                arrowButtons_[kRight], finish_, cancel_}) {
        button->setDefault(platform::ui::ControlId(button) == id);
    }
}

void CEyeOneDlg::UpdateFinish() {
    // Cell (0, 0) has the highest sheet index and is read last; until then Finish is left as
    // Initialise set it, disabled.
    if (!Measured(0, 0)) return;
    if (AnyColumnFailed()) {
        // The focus is moved before Finish is disabled, so that it ends on the mode's radio button
        // and not on a control of Qt's choice.
        if (finish_->hasFocus()) {
            (mode_ == 0 ? stripRadio_ : spotRadio_)->setFocus();
            SetDefaultButton(0);
        }
        finish_->setEnabled(false);
        return;
    }
    finish_->setEnabled(true);
    // Finish takes the focus only the first time it opens; repeated readings after that leave the
    // focus where the operator put it.
    if (!finishFocused_) {
        finishFocused_ = true;
        finish_->setFocus();
        SetDefaultButton(kIdFinish);
    }
}

// ---------------------------------------------------------------------------
// Operator input

void CEyeOneDlg::OnArrowLeft() {
    if (busy_) return;
    currentColumn_ = std::max(0, currentColumn_ - 1);
    SetCursorCell();
    UpdateNavigation();
}

void CEyeOneDlg::OnArrowRight() {
    if (busy_) return;
    currentColumn_ = std::min(strips_ - 1, currentColumn_ + 1);
    SetCursorCell();
    UpdateNavigation();
}

void CEyeOneDlg::OnArrowUp() {
    // The row has no meaning in strip mode, where the frame spans the column.
    if (busy_ || mode_ == 0) return;
    currentRow_ = std::max(0, currentRow_ - 1);
    SetCursorCell();
    UpdateNavigation();
}

void CEyeOneDlg::OnArrowDown() {
    if (busy_ || mode_ == 0) return;
    currentRow_ = std::min(stripLength_ - 1, currentRow_ + 1);
    SetCursorCell();
    UpdateNavigation();
}

void CEyeOneDlg::OnStripMode() {
    if (busy_ || mode_ == 0) {
        // Qt has already switched the radio buttons when the click arrives, so a refused change
        // must set them back to the mode in force.
        stripRadio_->setChecked(mode_ == 0);
        spotRadio_->setChecked(mode_ == 1);
        return;
    }
    // Set first, since StartWorker copies it for the new worker and the old one leaves its loop on
    // the difference.
    mode_ = 0;
    StartWorker();
    // A strip is shown from its bottom patch, so a later change to spot mode starts there unless a
    // reading is missing.
    currentRow_ = stripLength_ - 1;
    SetCursorCell();
    UpdateNavigation();
}

void CEyeOneDlg::OnSpotMode() {
    if (busy_ || mode_ == 1) {
        stripRadio_->setChecked(mode_ == 0);
        spotRadio_->setChecked(mode_ == 1);
        return;
    }
    mode_ = 1;
    StartWorker();
    // Goes straight to the patch to repeat, for instance the first one a partly failed strip scan
    // left without a reading.
    if (const int failed = FailedRow(currentColumn_); failed >= 0) currentRow_ = failed;
    SetCursorCell();
    UpdateNavigation();
}

void CEyeOneDlg::OnClickCell(const QPoint& point) {
    // A click obeys the same lock as the arrows: the cursor cannot leave a column with a missing
    // reading.
    if (busy_ || ColumnHasFailed(currentColumn_)) return;
    const QRect grid = grid_->geometry();
    const int cellWidth = grid.width() / strips_, cellHeight = grid.height() / stripLength_;
    if (point.x() < grid.left() || point.y() < grid.top() || cellWidth <= 0 || cellHeight <= 0) return;
    const int column = (point.x() - grid.left()) / cellWidth;
    const int row = (point.y() - grid.top()) / cellHeight;
    if (column >= strips_ || row >= stripLength_) return;
    // A column opens once the one to its right has been read to the top; the rightmost is always
    // open.
    const bool columnReachable = column == strips_ - 1 || Measured(0, column + 1);
    if (mode_ == 1) {
        const bool bottom = row == stripLength_ - 1;
        // In spot mode a cell opens when the one below it is measured, so patches cannot be
        // skipped: (5, 2) needs (6, 2). The bottom cell has none below and follows the column
        // rule.
        if (bottom ? !columnReachable : !Measured(row + 1, column)) return;
        currentRow_ = row;
    } else if (!columnReachable) {
        return;
    }
    currentColumn_ = column;
    SetCursorCell();
    UpdateNavigation();
}

void CEyeOneDlg::OnFinish() {
    if (busy_) return;
    // Lets the worker leave its loop while the verification and the question are running.
    finishRequested_ = true;
    const int result = CheckChartId();
    // Any result other than success brings the question, not only a mismatch. No is the default
    // button and ends the dialog as cancelled; Yes finishes with the readings as they are.
    if (result != 0) {
        const int answer = platform::ui::MessageBox(
            this, LocalizedText(settings_, kTextMismatchQuestion), LocalizedText(settings_, 0),
            platform::ui::MB_YESNO | platform::ui::MB_ICONWARNING | platform::ui::MB_DEFBUTTON2);
        if (answer != platform::ui::IDYES) {
            done(kDialogCancelled);
            return;
        }
    }
    done(kDialogFinished);
}

int CEyeOneDlg::CheckChartId() {
    double* measured = setup_.request.sheetMeasured;
    if (measured == nullptr) return kXcrInvalidCall;
    for (int row = 0; row < stripLength_; ++row) {
        for (int column = 0; column < strips_; ++column) {
            const auto& value = measuredGrid_[static_cast<size_t>(row)][static_cast<size_t>(column)];
            // Goes from screen order to sheet order: with 3 strips of 10, cell (9, 2) goes to
            // index 0 and (0, 0) to index 29. The copy comes before the verification, so the
            // caller's array is filled even when that fails.
            std::copy(value.begin(), value.end(), measured + 3 * SheetIndex(row, column));
        }
    }
    if (setup_.request.identification == nullptr) return kXcrInvalidCall;
    return MapVerifyResult(setup_.request.identification->Verify(total_, stripLength_, measured));
}

void CEyeOneDlg::reject() {
    // Cancel and Escape both end here and are ignored while a reading is made or processed.
    if (busy_) return;
    cancelRequested_ = true;
    done(kDialogCancelled);
}

void CEyeOneDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void CEyeOneDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
}

void CEyeOneDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton &&
        event->modifiers() == Qt::NoModifier) {
        // The grid lets the mouse through, so the position is in the dialog's coordinates;
        // OnClickCell subtracts the grid's origin.
        OnClickCell(event->position().toPoint());
    }
}

void CEyeOneDlg::keyPressEvent(QKeyEvent* event) {
    // Keys that reach the dialog itself take the same path as those caught at its controls.
    eventFilter(this, event);
}

bool CEyeOneDlg::eventFilter(QObject* watched, QEvent* event) {
    if (IsAltF4(event)) return true;
    // Swallowed before the control sees it, so no button or radio button reacts during a reading.
    if (event->type() == QEvent::MouseButtonPress && busy_) return true;
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (busy_) return true;
    switch (key->key()) {
        case Qt::Key_Left:
            if (arrows_[kLeft]) OnArrowLeft();
            // Taken even when the arrow is closed; otherwise Qt would use the key to move the
            // focus between the buttons.
            return true;
        case Qt::Key_Right:
            if (arrows_[kRight]) OnArrowRight();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const QWidget* focus = QApplication::focusWidget();
            if (focus == stripRadio_) {
                if (spotRadio_->isEnabled()) {
                    // setChecked does not emit clicked, so the mode handler is called by hand.
                    spotRadio_->setChecked(true);
                    spotRadio_->setFocus();
                    OnSpotMode();
                }
            } else if (focus == spotRadio_) {
                stripRadio_->setChecked(true);
                stripRadio_->setFocus();
                OnStripMode();
            } else if (key->key() == Qt::Key_Up ? arrows_[kUp] : arrows_[kDown]) {
                key->key() == Qt::Key_Up ? OnArrowUp() : OnArrowDown();
            }
            return true;
        }
        case Qt::Key_M:
            // Outside simulation M has no special meaning and gets the ordinary handling below.
            if (setup_.simulation) {
                simulatedPress_ = true;
                SetAwaitingPress(false);
                return true;
            }
            break;
        case Qt::Key_Escape:
            reject();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter never ends the dialog; a focused button takes it as a click.
            if (auto* button = qobject_cast<QPushButton*>(watched); button != nullptr && button->isEnabled()) {
                button->click();
            }
            return true;
        default:
            break;
    }
    // The base class is called directly here: going through keyPressEvent would come back to this
    // filter without end.
    if (watched == this) {
        QDialog::keyPressEvent(key);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
