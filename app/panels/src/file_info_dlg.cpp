/*
 * Shows the details of one calibration in a read-only panel: a list of labelled rows, with
 * headings and a precision gauge laid over it. The constructor sets up the labels once, and
 * ShowEntry then replaces the values, or blanks them when given a null pointer. How many dates
 * appear, and whether the gauge does, depends on how far the calibration has got according to
 * info.state. The panel has no tab stops of its own and passes Tab straight to its host.
 */
#include "app/panels/file_info_dlg.h"

#include <QDateTime>
#include <QFrame>
#include <QLabel>

#include "app/core/calib_app.h"
#include "app/panels/info_list.h"
#include "app/panels/panel_messages.h"
#include "app/panels/popup_layout.h"
#include "app/panels/precision_dlg.h"
#include "app/panels/title_bar.h"
#include "platform/ui/control_id.h"

namespace {

constexpr int kRowHeight = 15;
constexpr int kLabelWidth = 200;
constexpr int kIndentWidth = 20;
constexpr int kGaugeWidth = 248;
constexpr int kBlackInk0Text = 503;
constexpr int kBlackInk1Text = 504;

// Rows of the list and their labels (0: none).
constexpr int kRowLabels[CFileInfoDlg::kRowCount] = {0, 28, 29, 30, 31, 32, 71, 0, 0, 31, 32, 89};
// Rows without the ":" column.
bool IsBlankRow(int row) {
    // These must be the rows with a 0 in kRowLabels, or a colon would stand without a label.
    // Headings cover rows 0 and 8, and row 7 is a gap.
    return row == 0 || row == 7 || row == 8;
}

QString DateText(const CalibDateTime& d) {
    const QDateTime when(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second));
    // A date that was not filled in, with month 0 for example, is invalid and gives an empty value
    // instead of a wrong date.
    return when.isValid() ? popup::LocaleDateTimeText(when) : QString();
}

}  // namespace

CFileInfoDlg::CFileInfoDlg(CCalibApp& app, QWidget* parent)
    : CCustomDialog(kTemplateId, parent, kFocusFileInfo), app_(app) {
    MakeTitleBar(this, popup::Rect(7, 6, 548, 24), QColor(164, 167, 166), QColor(187, 189, 188));
    auto* title = popup::MakeControl<QLabel>(this, kTitleId, popup::Rect(12, 6, 543, 24));
    title->setStyleSheet("color: white;");
    infoList = new InfoList(this, kLabelWidth, kRowCount, kIndentWidth);
    popup::SetControlIdOf(infoList, kListId);
    infoList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    infoList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    infoList->SetFixedRowHeight(kRowHeight);
    // The headings, the separator, the gauge and its labels lie over the list.
    popup::MakeControl<QLabel>(this, kCalibrationHeadingId, popup::Rect(15, 33, 545, 48));
    auto* separator = popup::MakeControl<QFrame>(this, kSeparatorId, popup::Rect(8, 157, 546, 158));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    popup::MakeControl<QLabel>(this, kPrecisionHeadingId, popup::Rect(15, 160, 545, 175));
    gauge = popup::MakeControl<QLabel>(this, kGaugeId, popup::Rect(257, 214, 521, 245));
    badLabel = popup::MakeControl<QLabel>(this, kBadLabelId, popup::Rect(265, 247, 389, 265));
    goodLabel = popup::MakeControl<QLabel>(this, kGoodLabelId, popup::Rect(389, 247, 513, 265));

    popup::ApplyBaseFont(app, this);
    // The list must have its place before PlaceHeadingOnRow asks where its rows are. Lowering it
    // then keeps it from covering the controls that were made before and after it.
    infoList->Place(popup::Rect(7, 29, 548, 269));
    infoList->lower();
    PlaceHeadingOnRow(kCalibrationHeadingId, 0);
    PlaceHeadingOnRow(kPrecisionHeadingId, 8);
    popup::SetTextsAndFonts(app, this,
                            {{kTitleId, 27},
                             {kCalibrationHeadingId, 92},
                             {kPrecisionHeadingId, 93},
                             {kBadLabelId, 95},
                             {kGoodLabelId, 94}});
    popup::UseAppBackground(app, this);
    for (int row = 0; row < kRowCount; ++row) {
        if (kRowLabels[row] != 0) infoList->SetLabel(row, popup::Text(app, kRowLabels[row]));
        infoList->SetColon(row, !IsBlankRow(row));
    }
    // Starts with empty values and a hidden gauge until an entry is chosen.
    ShowEntry(nullptr);
}

// A heading covers its row of the list exactly, wherever the list's rows fall, so
// that it never reaches into the labels of the rows around it.
void CFileInfoDlg::PlaceHeadingOnRow(int headingId, int row) {
    QWidget* heading = platform::ui::FindControl(this, headingId);
    const QRect rowRect = infoList->visualItemRect(infoList->topLevelItem(row));
    // visualItemRect answers in the coordinates of the list's viewport, so the position is
    // converted to those of the panel. The left edge and width of the heading stay as they were.
    const int top = infoList->viewport()->mapTo(this, rowRect.topLeft()).y();
    heading->setGeometry(heading->x(), top, heading->width(), rowRect.height());
}

void CFileInfoDlg::ShowEntry(const LIST_DATA* entry) {
    // Clears what the last entry left behind. Rows that the new one doesn't fill stay empty, and a
    // null entry ends with a blank panel.
    for (int row = 0; row < kRowCount; ++row) infoList->SetValue(row, QString());
    for (QLabel* label : {gauge, goodLabel, badLabel}) label->hide();
    if (entry != nullptr) {
        const CALIB_INFO& info = entry->info;
        // The text fields are fixed arrays that may be full to the last byte without a terminator,
        // so the length is bounded by the array size. The serial and the comment are read in the
        // same way.
        infoList->SetValue(
            1, QString::fromUtf8(info.driverName, strnlen(info.driverName, sizeof info.driverName)));
        infoList->SetValue(2, QString::fromUtf8(info.serial, strnlen(info.serial, sizeof info.serial)));
        // Starts zeroed, so the text for black ink 0 is shown unless the lookup sets blackInk to
        // 1.
        models::CALIB_INDEX index{};
        app_.GetCalibIndex(app_.currentModel, info.calibIndexId, index, kTrue);
        infoList->SetValue(3, popup::Text(app_, index.blackInk == 1 ? kBlackInk1Text : kBlackInk0Text));
        // Each later state keeps the dates of the earlier ones. State 3, for example, fills rows
        // 4, 5 and 9; row 10 and the gauge wait for state 5. A negative state shows no dates at
        // all.
        if (info.state >= 0) infoList->SetValue(4, DateText(info.printDate));
        if (info.state >= 2) infoList->SetValue(5, DateText(info.calibDate));
        if (info.state >= 3) infoList->SetValue(9, DateText(info.precisionPrintDate));
        if (info.state >= 5) infoList->SetValue(10, DateText(info.precisionDate));
        infoList->SetValue(6, QString::fromUtf8(info.comment, strnlen(info.comment, sizeof info.comment)));
        if (info.state >= 5) {
            // The score becomes a horizontal marker position, which also depends on the operation
            // mode, and the gauge is drawn anew for every entry shown at this state.
            const int x = GaugeMarkerPosition(info.precisionScore, app_.operationMode);
            app_.MakePrecisionGauge(QRect(0, 0, kGaugeWidth, 15), QRect(0, 0, 16, 16), x, gaugeBitmap);
            gauge->setPixmap(gaugeBitmap);
            for (QLabel* label : {gauge, goodLabel, badLabel}) {
                label->show();
                label->update();
            }
        }
    }
    if (QWidget* separator = findChild<QFrame*>()) separator->update();
}

bool CFileInfoDlg::focusNextPrevChild(bool next) {
    // Returning true tells Qt that the move is dealt with, so it doesn't shift the focus a second
    // time.
    SendPanelMessage(this, WM_PANEL_FOCUS, kFocusFileInfo, next ? 1 : 0);
    return true;
}
