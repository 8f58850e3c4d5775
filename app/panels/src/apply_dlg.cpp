/*
 * Shows the settings of one calibration of the current model as six labelled rows, with OK to
 * close. The constructor creates the controls, lets the shared pop-up code set up the box, then
 * sets the labels and has FillValues look the calibration up by its index id. Labels and values
 * meet only by row number.
 */
#include "app/panels/apply_dlg.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "app/core/calib_app.h"
#include "app/panels/info_list.h"
#include "app/panels/popup_layout.h"

namespace {

constexpr int kWidth = 410;
constexpr int kHeight = 218;
constexpr int kLabelWidth = 100;
constexpr int kRows = 6;
// The order is that of the rows: FillValues writes its values by the same numbers 0 to 5, so both
// must change together.
constexpr int kRowLabels[kRows] = {8008, 30, 8002, 8003, 8004, 8005};
constexpr int kHeadlineText = 8001;
constexpr int kOkText = 57;
constexpr int kYesText = 8006;
constexpr int kNoText = 8007;
constexpr int kBlackInkFirst = 503;
constexpr int kBlackInkSecond = 504;

}  // namespace

CApplyDlg::CApplyDlg(CCalibApp& app, int32_t indexId, int32_t value, QWidget* parent)
    : QDialog(parent), calibIndexId(indexId), flag(value) {
    okButton = popup::MakeControl<QPushButton>(this, kOkId, popup::Rect(161, 180, 249, 201));
    settingsList = new InfoList(this, kLabelWidth, kRows);
    popup::SetControlIdOf(settingsList, kListId);
    headline = popup::MakeControl<QLabel>(this, kHeadlineId, popup::Rect(47, 7, 403, 47));
    icon = popup::MakeControl<QLabel>(this, kIconId, popup::Rect(7, 7, 39, 39));
    headline->setWordWrap(true);

    // Runs once the controls exist, because it gives the base font to every child, and before
    // SetTextsAndFonts, whose fonts it would otherwise overwrite.
    popup::InitPopup(app, this, kWidth, kHeight);
    settingsList->Place(popup::Rect(54, 68, 403, 163));
    for (int row = 0; row < kRows; ++row) settingsList->SetLabel(row, popup::Text(app, kRowLabels[row]));
    popup::SetTextsAndFonts(app, this, {{kHeadlineId, kHeadlineText}, {kOkId, kOkText}});
    FillValues(app);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
}

void CApplyDlg::FillValues(CCalibApp& app) {
    const uint16_t model = app.currentModel;
    models::CALIB_INDEX index;
    // With an unknown model or index the box still opens, showing the labels without values.
    if (model >= app.modelCount() || !app.GetCalibIndex(model, calibIndexId, index, kTrue)) return;
    const int32_t applyTarget = app.GetApplyCalibIndex(model, calibIndexId);
    const auto yesNo = [&](bool yes) { return popup::Text(app, yes ? kYesText : kNoText); };

    std::string text;
    app.GetMediaName(text, model, index.mediaId);
    settingsList->SetValue(0, QString::fromStdString(text));
    // Only the value 1 selects the second ink text; every other value shows the first.
    settingsList->SetValue(1, popup::Text(app, index.blackInk == 1 ? kBlackInkSecond : kBlackInkFirst));
    app.GetModeName(text, model, index.mediaId, index.horizontalResolution, index.verticalResolution,
                    index.modeValue3);
    settingsList->SetValue(2, QString::fromStdString(text));
    settingsList->SetValue(3, yesNo(index.eighth != 0));
    // A calibration with an apply target serves both settings of the row selector.
    settingsList->SetValue(
        4, applyTarget > 0 ? yesNo(true) + " / " + yesNo(false) : yesNo(index.rowSelector != 0));
    // The last row comes from the value handed to the constructor, not from the calibration that
    // was looked up.
    settingsList->SetValue(5, yesNo(flag != 0));
}
