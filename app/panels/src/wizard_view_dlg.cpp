/*
 * Shows one step of a wizard, with its instruction and three navigation buttons, and leaves the
 * work of the steps to the receiver of its panel messages. The member step drives everything: a
 * click changes it, a message tells the receiver, and then UpdateTexts and UpdateButtons bring the
 * panel in line. SetWizardView supplies mode, existing, entryState and appliedMark, on which the
 * texts and the enabled buttons depend. The receiver of the Next message gets access to the last
 * two and decides which step follows.
 */
#include "app/panels/wizard_view_dlg.h"

#include <strings.h>
#include <QFrame>
#include <QLabel>

#include "app/core/calib_app.h"
#include "app/panels/menu_dlg.h"
#include "app/panels/panel_messages.h"
#include "app/panels/panel_pictures.h"
#include "app/panels/popup_layout.h"

namespace {

constexpr int kPrinterGoneText = 732;

bool SameName(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

}  // namespace

CWizardViewDlg::CWizardViewDlg(CCalibApp& app, QWidget* parent)
    : CButtonPanel(kTemplateId, parent, kFocusWizardView), app_(app) {
    auto* bar = popup::MakeControl<QLabel>(this, 1198, popup::Rect(7, 5, 886, 23));
    bar->setAutoFillBackground(true);
    bar->setStyleSheet("background-color: rgb(117, 119, 118);");
    title = popup::MakeControl<QLabel>(this, kTitleId, popup::Rect(12, 5, 881, 23));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet("color: white;");
    auto* box = popup::MakeControl<QFrame>(this, 1038, popup::Rect(7, 28, 886, 268));
    box->setFrameShape(QFrame::Panel);
    box->setFrameShadow(QFrame::Raised);
    picture = popup::MakeControl<QLabel>(this, kPictureId, popup::Rect(18, 38, 50, 70));
    heading = popup::MakeControl<QLabel>(this, kHeadingId, popup::Rect(58, 38, 729, 70));
    instruction = popup::MakeControl<QLabel>(this, kInstructionId, popup::Rect(18, 75, 729, 257));
    instruction->setWordWrap(true);
    instruction->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const std::pair<int, QRect> kButtons[] = {{kFirstStepId, popup::Rect(740, 84, 875, 116)},
                                              {kBackId, popup::Rect(740, 132, 875, 164)},
                                              {kNextId, popup::Rect(740, 180, 875, 212)}};
    // The rest of the class finds the buttons by their position in this table: 0 is the first
    // step, 1 is Back and 2 is Next. A reordered table would connect and enable the wrong ones.
    for (const auto& [id, rect] : kButtons) {
        auto* button = popup::MakeControl<QPushButton>(this, id, rect);
        button->setAutoDefault(false);
        buttons.push_back(button);
    }
    connect(buttons[0], &QPushButton::clicked, this, &CWizardViewDlg::OnFirstStep);
    connect(buttons[1], &QPushButton::clicked, this, &CWizardViewDlg::OnBack);
    connect(buttons[2], &QPushButton::clicked, this, &CWizardViewDlg::OnNext);
    popup::ApplyBaseFont(app, this);
    popup::UseAppBackground(app, this);
    CollectTabList();
}

// Starts a run at step 0. Only the buttons are brought up to date here; the texts follow in
// showEvent, so the values should be set before the panel is shown.
void CWizardViewDlg::SetWizardView(int16_t newMode, int16_t newExisting, int16_t state, int32_t applied) {
    mode = newMode;
    existing = newExisting;
    entryState = state;
    appliedMark = applied;
    step = 0;
    UpdateButtons();
}

void CWizardViewDlg::EnableNextButton(Bool16 enable) {
    buttons[2]->setEnabled(enable != 0);
}

void CWizardViewDlg::EnableBackButton(Bool16 enable) {
    buttons[1]->setEnabled(enable != 0);
}

// Gives the step that Back leads to, which is not always the one before: 5 and 6 both return to 3,
// while 4 goes to 3 and 7 to 6. From step 3 it is 0 when mode is 1, existing is not 1 and
// entryState is 2, otherwise 2. Step 0 would give -1, but UpdateButtons disables Back there.
int16_t CWizardViewDlg::BackStep() const {
    if (step == 3) return (mode == 1 && existing != 1 && entryState == 2) ? 0 : 2;
    if (step == 5 || step == 6) return 3;
    return static_cast<int16_t>(step - 1);
}

void CWizardViewDlg::UpdateButtons() {
    QPushButton* first = buttons[0];
    QPushButton* back = buttons[1];
    QPushButton* next = buttons[2];
    switch (step) {
        case 0:
            first->setEnabled(false);
            back->setEnabled(false);
            // Next is blocked at the start for entryState -2, and in mode 0 when appliedMark is 1.
            // In mode 1 the mark has no effect here.
            next->setEnabled(entryState != -2 && !(mode == 0 && appliedMark == 1));
            break;
        case 1:
            first->setEnabled(false);
            back->setEnabled(true);
            next->setEnabled(true);
            break;
        case 2:
        case 4:
        case 6:
            first->setEnabled(true);
            back->setEnabled(true);
            next->setEnabled(true);
            break;
        case 3:
            first->setEnabled(true);
            // The first condition is the one BackStep uses to jump to step 0, so the two must
            // change together; a negative entryState leads back to step 2. Next is not touched in
            // this step and keeps its last state, which EnableNextButton can change.
            back->setEnabled((mode == 1 && existing != 1 && entryState == 2) || entryState < 0);
            break;
        case 5:
            first->setEnabled(true);
            back->setEnabled(true);
            next->setEnabled(entryState != 0 && entryState != 3);
            break;
        case 7:
            first->setEnabled(true);
            // In mode 1 Back returns to step 6; in mode 0 there is no way back from here.
            back->setEnabled(mode == 1);
            next->setEnabled(true);
            break;
        case 8:
            first->setEnabled(true);
            back->setEnabled(false);
            next->setEnabled(false);
            break;
        default:
            break;
    }
    // The first-step button belongs to runs on an existing entry only.
    first->setVisible(existing == 1);
    // Has to follow the switch, which enables this button for steps 2 to 8 without looking at
    // existing.
    if (existing != 1) first->setEnabled(false);
    picture->setPixmap(PanelBitmap(app_, mode == 1 ? 263 : 262, 32, 32));
    MoveFocusOffDisabled();
}

// Picks the instruction from step, mode and existing. For example, step 0 in mode 1 gives 1101
// when existing is 1 and 1100 otherwise.
int CWizardViewDlg::InstructionTextId() const {
    switch (step) {
        case 0:
            return mode == 1 ? (existing == 1 ? 1101 : 1100) : (existing == 1 ? 1001 : 1000);
        case 1:
            return 2000;
        case 2:
            return 3000;
        case 3:
            return mode == 1 ? 4100 : 4000;
        case 4:
            return mode == 1 ? 5100 : 5000;
        case 5:
            return existing == 1 ? 6000 : 6001;
        // Here the text depends on the instrument: its name is compared without regard to case,
        // and instrumentFlag picks one of two texts. A name that is not listed, or an empty one,
        // gets 7008.
        case 6:
            if (SameName(deviceName, "DTP20(Pulse)") || SameName(deviceName, "Eye-One"))
                return instrumentFlag != 0 ? 7000 : 7001;
            if (SameName(deviceName, "DTP70")) return instrumentFlag != 0 ? 7007 : 7003;
            if (SameName(deviceName, "SpectroScan")) return instrumentFlag != 0 ? 7006 : 7002;
            return 7008;
        case 7:
        case 8:
            return mode == 1 ? 8100 : 8000;
        default:
            return 1000;
    }
}

void CWizardViewDlg::UpdateTexts() {
    // Puts four texts together: with mode 1 and existing 0 the title reads text 46, then text 91
    // and text 81 in brackets with a dash between them.
    title->setText(QString::fromStdString(app_.GetText(46)) + " [ " +
                   QString::fromStdString(app_.GetText(mode == 1 ? 91 : 90)) + " - " +
                   QString::fromStdString(app_.GetText(existing == 1 ? 83 : 81)) + " ]");
    heading->setText(QString::fromStdString(app_.GetText(mode == 1 ? 12002 : 12001)));
    // The Next button changes its caption with the step; 21 stands for the steps not picked out
    // below.
    int nextText = 21;
    if (step == 4) nextText = 22;
    if (step == 6) nextText = deviceKind != 0 ? 23 : 24;
    if (step == 7 || step == 8) nextText = mode == 1 ? 80 : 25;
    popup::SetTextsAndFonts(app_, this, {{kFirstStepId, 19}, {kBackId, 20}, {kNextId, nextText}});

    const int textId = InstructionTextId();
    QString text;
    // The ids decide which values go into the text, so a new id that needs a value must be added
    // to a branch here as well as to InstructionTextId. 4000 takes two temperatures, while its
    // mode 1 counterpart 4100 takes none.
    if (textId == 4000) {
        std::string low;
        std::string high;
        app_.GetTemperatureTexts(app_.currentModel, low, high);
        text = popup::Filled(app_, textId, low, high);
    } else if (textId == 5000 || textId == 5100 || textId == 7000 || textId == 7001) {
        text = popup::Filled(app_, textId, instrumentText1);
    } else if (textId == 7002 || textId == 7006) {
        text = popup::Filled(app_, textId, instrumentText2);
    } else {
        text = popup::Filled(app_, textId);
    }
    instruction->setText(text);
}

void CWizardViewDlg::showEvent(QShowEvent* event) {
    CButtonPanel::showEvent(event);
    UpdateTexts();
    UpdateButtons();
}

void CWizardViewDlg::OnFirstStep() {
    step = 0;
    SendPanelMessage(this, WM_WIZARD_RESTART, 0, 0);
    UpdateTexts();
    UpdateButtons();
}

void CWizardViewDlg::OnBack() {
    step = BackStep();
    // The receiver is told the step already chosen by BackStep; its answer is not used, unlike in
    // OnNext.
    SendPanelMessage(this, WM_WIZARD_GOTO_STEP, SignedParam(step), 0);
    UpdateTexts();
    UpdateButtons();
}

void CWizardViewDlg::OnNext() {
    // The printer is checked again at every Next. If it is gone, the step stays as it is, initOk
    // is cleared and the panel asks to be closed, so no update follows.
    if (!app_.IsPrinterInstalled(app_.currentPrinter.c_str())) {
        app_.ShowError(kPrinterGoneText, this);
        app_.initOk = 0;
        SendPanelMessage(this, WM_CLOSE, 0, 0);
        return;
    }
    // The answer is the new step. The receiver also gets the addresses of entryState and
    // appliedMark and can change them during the call, so the updates must come afterwards.
    step =
        static_cast<int16_t>(SendPanelMessage(this, WM_WIZARD_NEXT, reinterpret_cast<uintptr_t>(&entryState),
                                              reinterpret_cast<intptr_t>(&appliedMark)));
    UpdateTexts();
    UpdateButtons();
}
