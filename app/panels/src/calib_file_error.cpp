/*
 * Builds the error popup for one calibration file entry: a reason sentence chosen from the kind, a
 * three-row list with driver name, serial and black ink, and the entry's comment. The constructor
 * first makes the controls, then places the list and fills the texts by control id. Clicking the
 * OK button ends the dialog with accept.
 */
#include "app/panels/calib_file_error.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "app/core/calib_app.h"
#include "app/panels/info_list.h"
#include "app/panels/popup_layout.h"
#include "common/calib_file.h"

namespace {

constexpr int kWidth = 450;
constexpr int kHeight = 186;
constexpr int kLabelWidth = 110;
constexpr int kRows = 3;
constexpr int kDriverText = 55;
constexpr int kSerialText = 29;
constexpr int kBlackInkText = 30;
constexpr int kHeadingText = 59;
constexpr int kCommentText = 71;
constexpr int kOkText = 57;
constexpr int kBlackInkFirst = 503;
constexpr int kBlackInkSecond = 504;

// Kinds other than the two named here share text 708, so a new kind shows that text until it gets
// its own case.
int ReasonText(int16_t kind) {
    switch (kind) {
        case CCalibFileError::kOtherSerial:
            return 726;
        case CCalibFileError::kOtherBlackInk:
            return 727;
        default:
            return 708;
    }
}

// The black ink of the entry's calibration index; the entry's own value when the
// file's printer model is not one this installation knows.
bool UsesSecondBlackInk(const CCalibApp& app, const LIST_DATA& entry) {
    if (app.IsSupportedDriver(entry.info.driverName)) {
        models::CALIB_INDEX index;
        // A known driver alone is not enough: this lookup can fail too, and then control drops
        // through to the entry's own blackInk below. In both places a non-zero value counts as the
        // second ink.
        if (app.GetCalibIndex(app.GetModelIndex(entry.info.driverName), entry.info.calibIndexId, index,
                              kFalse)) {
            return index.blackInk != 0;
        }
    }
    return entry.blackInk != 0;
}

}  // namespace

CCalibFileError::CCalibFileError(CCalibApp& app, int16_t value, const LIST_DATA* file, QWidget* parent)
    : QDialog(parent), kind(value), entry(file) {
    okButton = popup::MakeControl<QPushButton>(this, kOkId, popup::Rect(181, 153, 269, 174));
    commentText = popup::MakeControl<QLabel>(this, kCommentId, popup::Rect(190, 120, 436, 148));
    colonText = popup::MakeControl<QLabel>(this, kColonId, popup::Rect(164, 120, 184, 134));
    commentLabel = popup::MakeControl<QLabel>(this, kCommentLabelId, popup::Rect(59, 120, 164, 134));
    fileList = new InfoList(this, kLabelWidth, kRows);
    popup::SetControlIdOf(fileList, kListId);
    listHeading = popup::MakeControl<QLabel>(this, kHeadingId, popup::Rect(54, 53, 436, 68));
    reasonText = popup::MakeControl<QLabel>(this, kReasonId, popup::Rect(47, 7, 436, 47));
    icon = popup::MakeControl<QLabel>(this, kIconId, popup::Rect(7, 7, 39, 39));
    reasonText->setWordWrap(true);
    commentText->setWordWrap(true);
    commentText->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    popup::InitPopup(app, this, kWidth, kHeight);
    fileList->Place(popup::Rect(54, 68, 436, 115));
    fileList->SetLabel(0, popup::Text(app, kDriverText));
    fileList->SetLabel(1, popup::Text(app, kSerialText));
    fileList->SetLabel(2, popup::Text(app, kBlackInkText));
    popup::SetTextsAndFonts(app, this,
                            {{kHeadingId, kHeadingText}, {kCommentLabelId, kCommentText}, {kOkId, kOkText}});
    colonText->setText(":");
    popup::SetTextsAndFonts(app, this, {{kReasonId, ReasonText(kind)}});
    // A null entry is allowed: the labels and the reason still show, while the three values and
    // the comment are left unset.
    if (entry != nullptr) {
        fileList->SetValue(0, QString::fromUtf8(entry->info.driverName));
        fileList->SetValue(1, QString::fromUtf8(entry->info.serial));
        fileList->SetValue(
            2, popup::Text(app, UsesSecondBlackInk(app, *entry) ? kBlackInkSecond : kBlackInkFirst));
        commentText->setText(QString::fromUtf8(entry->info.comment));
    }
    // The 32 by 32 picture fills the icon's rectangle, which runs from 7 to 39 both ways.
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
}
