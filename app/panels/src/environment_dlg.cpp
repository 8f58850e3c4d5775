/*
 * Lets the user choose the temperature unit and the drying time in a modal box. exec loads the
 * controls from unit and dryingText, and OnOk writes them back, so edits that are cancelled are
 * gone at the next opening. The drying time is held to kMinMinutes and kMaxMinutes in two places:
 * when an arrow steps it, and when the edit loses the focus. Clicking OK takes the focus from the
 * edit, so the time has been corrected before OnOk reads it.
 */
#include "app/panels/environment_dlg.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/calib_app.h"
#include "app/panels/beep.h"
#include "app/panels/popup_layout.h"
#include "platform/ui/control_id.h"
#include "platform/ui/message_box.h"

namespace ui = platform::ui;

namespace {

constexpr int kWidth = 355;
constexpr int kHeight = 224;
constexpr int kCaptionText = 64;
constexpr int kSavedText = 906;
constexpr int kDefaultMinutes = 30;
constexpr int kMaxDigits = 3;

}  // namespace

CEnvironmentDlg::CEnvironmentDlg(CCalibApp& app, QWidget* parent) : QDialog(parent), app_(app) {
    unitGroup = popup::MakeControl<QGroupBox>(this, kUnitGroupId, popup::Rect(18, 15, 331, 83));
    celsiusRadio = popup::MakeControl<QRadioButton>(this, kCelsiusId, popup::Rect(39, 45, 162, 60));
    fahrenheitRadio = popup::MakeControl<QRadioButton>(this, kFahrenheitId, popup::Rect(187, 45, 310, 60));
    dryingGroup = popup::MakeControl<QGroupBox>(this, kDryingGroupId, popup::Rect(18, 105, 331, 173));
    dryingEdit = popup::MakeControl<QLineEdit>(this, kDryingEditId, popup::Rect(68, 135, 126, 156));
    dryingSpin = popup::MakeControl<QWidget>(this, kSpinId, popup::Rect(107, 135, 124, 156));
    minutesLabel = popup::MakeControl<QLabel>(this, kMinutesId, popup::Rect(133, 135, 178, 156));
    defaultButton = popup::MakeControl<QPushButton>(this, kDefaultId, popup::Rect(193, 135, 281, 156));
    okButton = popup::MakeControl<QPushButton>(this, kOkId, popup::Rect(68, 191, 156, 212));
    cancelButton = popup::MakeControl<QPushButton>(this, kCancelId, popup::Rect(193, 191, 281, 212));
    // The group boxes lie under the controls.
    unitGroup->lower();
    dryingGroup->lower();

    // The up-down control: two arrows at the edit's right end.
    auto* arrows = new QVBoxLayout(dryingSpin);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    for (const auto& [arrow, delta] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
        auto* button = new QToolButton(dryingSpin);
        button->setArrowType(arrow);
        // An arrow that took the focus would make the edit lose it, and so run the range check of
        // OnDryingEditLeft at the first click.
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        arrows->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, delta = delta] { StepDryingTime(delta); });
    }
    dryingSpin->raise();
    // The arrows lie over the edit's right end: the number stays left of them.
    dryingEdit->setTextMargins(0, 0, dryingEdit->geometry().right() - dryingSpin->geometry().left() + 1, 0);

    dryingEdit->setAlignment(Qt::AlignRight);
    dryingEdit->setMaxLength(kMaxDigits);
    // Lets digits through, and also an empty text, so that the number can be deleted before a new
    // one is typed. Limits are not checked while typing.
    dryingEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), dryingEdit));
    // Needed for eventFilter to see the edit lose the focus.
    dryingEdit->installEventFilter(this);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &CEnvironmentDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CEnvironmentDlg::reject);
    // Changes the edit alone. The unit stays as it is, and dryingText is not touched until OK.
    connect(defaultButton, &QPushButton::clicked, this,
            [this] { dryingEdit->setText(QString::number(kDefaultMinutes)); });
}

int CEnvironmentDlg::exec() {
    Initialise();
    return QDialog::exec();
}

void CEnvironmentDlg::Initialise() {
    popup::InitPopup(app_, this, kWidth, kHeight);
    popup::SetTextsAndFonts(app_, this,
                            {{kUnitGroupId, 65},
                             {kCelsiusId, 66},
                             {kFahrenheitId, 67},
                             {kDryingGroupId, 68},
                             {kMinutesId, 69},
                             {kDefaultId, 70},
                             {kOkId, 57},
                             {kCancelId, 56}});
    // A unit of 0 means Celsius, and other values show as Fahrenheit. OnOk stores 0 or 1.
    celsiusRadio->setChecked(unit == 0);
    fahrenheitRadio->setChecked(unit != 0);
    dryingEdit->setText(dryingText);
    setWindowTitle(popup::Text(app_, kCaptionText));
}

void CEnvironmentDlg::StepDryingTime(int delta) {
    // An empty edit reads as 0, so stepping up from it tries 1.
    const int value = dryingEdit->text().trimmed().toInt();
    const int next = value + delta;
    if (next < kMinMinutes || next > kMaxMinutes) MessageBeep();
    // At kMaxMinutes the up arrow tries one more, beeps and writes kMaxMinutes again. The lower
    // end works alike.
    dryingEdit->setText(QString::number(std::clamp(next, kMinMinutes, kMaxMinutes)));
}

bool CEnvironmentDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dryingEdit && event->type() == QEvent::FocusOut) OnDryingEditLeft();
    // The event is passed on, because the edit must still handle its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

void CEnvironmentDlg::OnDryingEditLeft() {
    QString text = dryingEdit->text().trimmed();
    // An empty edit counts as 0 and is raised to kMinMinutes if that is larger. A number in range
    // keeps the form it was typed in, so 045 is not rewritten as 45.
    const int value = text.toInt();
    if (value > kMaxMinutes) {
        MessageBeep();
        text = QString::number(kMaxMinutes);
    } else if (value < kMinMinutes) {
        MessageBeep();
        text = QString::number(kMinMinutes);
    }
    dryingEdit->setText(text);
}

void CEnvironmentDlg::OnOk() {
    // Enter elsewhere (in the edit) reaches here too; only the button itself counts.
    if (!okButton->hasFocus()) return;
    unit = celsiusRadio->isChecked() ? 0 : 1;
    dryingText = dryingEdit->text();
    // Shown before done, while the dialog is still open to act as its parent. The members are
    // already set by then.
    ui::MessageBox(this, popup::Text(app_, kSavedText), QString::fromStdString(app_.title),
                   ui::MB_OK | ui::MB_ICONINFORMATION);
    done(ui::IDOK);
}

void CEnvironmentDlg::reject() {
    // Esc and the close button end here as well, so exec gives IDCANCEL for them too. unit and
    // dryingText keep their old values.
    done(ui::IDCANCEL);
}
