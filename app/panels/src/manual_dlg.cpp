/*
 * Offers the manual steps for one list entry (print, measure, apply, plus a test action) and shows
 * which of them its state allows. The work is not done here: a click sends a panel message, and
 * for print, measure and apply the reply is a LIST_DATA pointer telling what became of the entry.
 * The panel copies the state and the applied flag out of it and keeps no pointer. Title, picture
 * and buttons are derived from these two values, so UpdateTitle and UpdateButtons have to run
 * after they change.
 */
#include "app/panels/manual_dlg.h"

#include <QLabel>

#include "app/core/calib_app.h"
#include "app/panels/menu_dlg.h"
#include "app/panels/panel_messages.h"
#include "app/panels/panel_pictures.h"
#include "app/panels/popup_layout.h"
#include "app/panels/title_bar.h"

namespace {

constexpr int kPrinterGoneText = 732;
constexpr int kMeasureText = 23;
constexpr int kReadText = 24;
constexpr int kPrintedTitle = 90;
constexpr int kMeasuredTitle = 91;
constexpr int kPrintedPicture = 306;
constexpr int kMeasuredPicture = 307;

}  // namespace

CManualDlg::CManualDlg(CCalibApp& app, QWidget* parent)
    : CButtonPanel(kTemplateId, parent, kFocusManual), app_(app) {
    MakeTitleBar(this, popup::Rect(10, 6, 338, 24), QColor(117, 119, 118), QColor(152, 153, 152));
    titleText = popup::MakeControl<QLabel>(this, kTitleId, popup::Rect(15, 6, 333, 24));
    titleText->setStyleSheet("color: white;");
    picture = popup::MakeControl<QLabel>(this, kPictureId, popup::Rect(30, 84, 190, 164));
    // Creation order is the tab order: print, measure, apply, test.
    printButton = popup::MakeControl<QPushButton>(this, kPrintId, popup::Rect(192, 84, 327, 116));
    measureButton = popup::MakeControl<QPushButton>(this, kMeasureId, popup::Rect(192, 132, 327, 164));
    applyButton = popup::MakeControl<QPushButton>(this, kApplyId, popup::Rect(192, 180, 327, 212));
    testButton = popup::MakeControl<QPushButton>(this, kTestId, popup::Rect(192, 228, 327, 260));
    buttons = {printButton, measureButton, applyButton, testButton};
    for (QPushButton* button : buttons) button->setAutoDefault(false);
    // Sets one font on the panel and its children, so it has to come before SetTextsAndFonts,
    // whose fonts per text it would otherwise overwrite.
    popup::ApplyBaseFont(app, this);
    popup::SetTextsAndFonts(app, this,
                            {{kPrintId, 22}, {kMeasureId, kMeasureText}, {kApplyId, 25}, {kTestId, 79}});
    popup::UseAppBackground(app, this);
    CollectTabList();
    connect(printButton, &QPushButton::clicked, this, &CManualDlg::OnPrint);
    connect(measureButton, &QPushButton::clicked, this, &CManualDlg::OnMeasure);
    connect(applyButton, &QPushButton::clicked, this, &CManualDlg::OnApply);
    connect(testButton, &QPushButton::clicked, this, &CManualDlg::OnTest);
    // Both updates use the controls made above; UpdateTitle even takes the bitmap size from the
    // picture label.
    UpdateTitle();
    UpdateButtons();
}

// A null entry becomes state -1 with the applied flag cleared, which leaves printing as the one
// enabled step of print, measure and apply.
void CManualDlg::TakeEntry(const LIST_DATA* entry) {
    entryState = entry != nullptr ? entry->info.state : int16_t{-1};
    applied = entry != nullptr ? entry->info.applied : 0;
}

void CManualDlg::SetEntry(const LIST_DATA* entry, int16_t deviceKind) {
    TakeEntry(entry);
    UpdateTitle();
    UpdateButtons();
    SetDeviceKind(deviceKind);
}

// The state argument counts only when there is no entry; otherwise the entry's own state replaces
// it.
void CManualDlg::SelectEntry(const LIST_DATA* entry, int16_t state) {
    entryState = state;
    if (entry != nullptr) {
        entryState = entry->info.state;
        applied = entry->info.applied;
    } else {
        applied = 0;
    }
    UpdateTitle();
    UpdateButtons();
}

void CManualDlg::SetDeviceKind(int16_t kind) {
    popup::SetTextsAndFonts(app_, this, {{kMeasureId, kind != 0 ? kMeasureText : kReadText}});
}

void CManualDlg::EnablePrintButton(Bool16 enable) {
    printButton->setEnabled(enable != 0);
}

// On false the panel has already been sent WM_CLOSE and initOk is 0, so callers return at once
// without touching the entry.
bool CManualDlg::PrinterInstalledOrClose() {
    if (app_.IsPrinterInstalled(app_.currentPrinter.c_str()) != kFalse) return true;
    app_.ShowError(kPrinterGoneText, this);
    app_.initOk = 0;
    SendPanelMessage(this, WM_CLOSE, 0, 0);
    return false;
}

void CManualDlg::OnPrint() {
    if (!PrinterInstalledOrClose()) return;
    const auto* entry = reinterpret_cast<const LIST_DATA*>(SendPanelMessage(this, WM_MANUAL_PRINT, 0, 0));
    // No entry in the reply leaves the panel as it was, unlike OnApply, where null resets it.
    if (entry == nullptr) return;
    TakeEntry(entry);
    UpdateTitle();
    UpdateButtons();
}

void CManualDlg::OnMeasure() {
    const auto* entry = reinterpret_cast<const LIST_DATA*>(SendPanelMessage(this, WM_MANUAL_MEASURE, 0, 0));
    // An unchanged state means there is nothing new to show, so the redraw is skipped.
    if (entry == nullptr || entry->info.state == entryState) return;
    TakeEntry(entry);
    UpdateTitle();
    UpdateButtons();
}

void CManualDlg::OnApply() {
    TakeEntry(reinterpret_cast<const LIST_DATA*>(SendPanelMessage(this, WM_APPLY_ENTRY, 0, 0)));
    UpdateTitle();
    UpdateButtons();
}

void CManualDlg::OnTest() {
    if (!PrinterInstalledOrClose()) return;
    SendPanelMessage(this, WM_MAKE_ALL_CHARTS, 0, 0);
}

void CManualDlg::UpdateTitle() {
    // States from 2 up count as measured; -1, 0 and 1 show the printed title and picture.
    const bool measured = entryState >= 2;
    pictureBitmapId = measured ? kMeasuredPicture : kPrintedPicture;
    pictureBitmap = PanelBitmap(app_, pictureBitmapId, picture->width(), picture->height());
    picture->setPixmap(pictureBitmap);
    popup::SetTextsAndFonts(app_, this, {{kTitleId, measured ? kMeasuredTitle : kPrintedTitle}});
    picture->update();
}

void CManualDlg::UpdateButtons() {
    // Qt moves the focus away from a button that gets disabled or hidden, so the changes are made
    // inside UpdateKeepingFocus.
    UpdateKeepingFocus([this] {
        const bool known = entryState >= -1 && entryState <= 5;
        const bool mayApply = applied != 1;
        printButton->setEnabled(known);
        // For example, state 1 allows print and measure, state 2 print and apply, and state 4 all
        // three unless the entry is already applied.
        measureButton->setEnabled(entryState == 1 || entryState == 4 || entryState == 5);
        applyButton->setEnabled(entryState >= 2 && entryState <= 5 && mayApply);
        const bool testMode = app_.operationMode == kTestMode;
        testButton->setVisible(testMode);
        testButton->setEnabled(testMode);
    });
    // The same rectangle as the title bar in the constructor; the two must change together.
    update(popup::Rect(10, 6, 338, 24));
}

// The operation mode is read afresh here, so a change made while the panel was hidden shows in the
// test button.
void CManualDlg::showEvent(QShowEvent* event) {
    CButtonPanel::showEvent(event);
    UpdateTitle();
    UpdateButtons();
}
