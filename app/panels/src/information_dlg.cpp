/*
 * Shows a modal message box whose text and buttons depend on kind: a notice, a choice between two
 * answers, or a question about the black ink. The constructor only creates and connects the
 * controls; exec calls Initialise to set texts, visibility and the default button, and then runs
 * the dialog. For the ink question, SetBlackInk has to be called before exec.
 */
#include "app/panels/information_dlg.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "app/core/calib_app.h"
#include "app/panels/popup_layout.h"

namespace {

constexpr int kWidth = 355;
constexpr int kHeight = 159;
constexpr int kOkText = 57;
constexpr int kCancelText = 56;
constexpr int kRightText = 54;
constexpr int kYesText = 53;
constexpr int kChangeText = 107;
constexpr int kKeepText = 108;
constexpr int kBlackInkQuestion = 908;
constexpr int kBlackInkFirst = 503;
constexpr int kBlackInkSecond = 504;
// Indexed by kind, so it must cover kinds 0 to 4 in that order.
constexpr int kKindMessages[] = {4001, 4006, 4002, 4003, 4004};

// Puts the name in place of the text's "%s" ("%%" is a percent sign); any other
// directive stays as it is, so a text from the installation cannot make the
// formatting read values it was not given.
QString FormatWithName(const QString& format, const QString& name) {
    // One pass over the format: "50%% of %s" with the name "X" becomes "50% of X". The inserted
    // name is not scanned, so a percent sign in it stays, and a second %s is copied unchanged.
    QString out;
    bool used = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == 's' && !used) {
                out += name;
                used = true;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

}  // namespace

CInformationDlg::CInformationDlg(CCalibApp& app, int16_t value, QWidget* parent)
    : QDialog(parent), app_(app), kind(value) {
    // This button and cancelButton share one rectangle, so Initialise must hide at least one of
    // them.
    rightButton = popup::MakeControl<QPushButton>(this, kRightId, popup::Rect(193, 126, 281, 147));
    cancelButton = popup::MakeControl<QPushButton>(this, kCancelId, popup::Rect(193, 126, 281, 147));
    okButton = popup::MakeControl<QPushButton>(this, kOkId, popup::Rect(68, 126, 156, 147));
    messageText = popup::MakeControl<QLabel>(this, kMessageId, popup::Rect(47, 15, 341, 119));
    icon = popup::MakeControl<QLabel>(this, kIconId, popup::Rect(7, 7, 39, 39));
    messageText->setWordWrap(true);
    messageText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(okButton, &QPushButton::clicked, this, [this] { done(kResultOk); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(kResultCancel); });
    connect(rightButton, &QPushButton::clicked, this, [this] { done(kResultCancel); });
}

void CInformationDlg::SetBlackInk(const int16_t* value) {
    blackInk = *value;
}

int CInformationDlg::exec() {
    Initialise();
    return QDialog::exec();
}

void CInformationDlg::Initialise() {
    popup::InitPopup(app_, this, kWidth, kHeight);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    popup::SetTextsAndFonts(app_, this, {{kOkId, kOkText}, {kCancelId, kCancelText}, {kRightId, kRightText}});
    // Disabling matters as well as hiding: reject looks at whether cancelButton is enabled.
    const auto hide = [](QPushButton* button) {
        button->hide();
        button->setEnabled(false);
    };
    switch (kind) {
        case 0:
            okButton->setGeometry(popup::Rect(130, 126, 218, 147));
            hide(cancelButton);
            hide(rightButton);
            break;
        case 1:
        case 2:
            hide(rightButton);
            break;
        case 3:
        case 4:
            popup::SetTextsAndFonts(app_, this, {{kOkId, kYesText}});
            hide(cancelButton);
            break;
        default:
            popup::SetTextsAndFonts(app_, this, {{kOkId, kChangeText}, {kCancelId, kKeepText}});
            hide(rightButton);
            break;
    }
    if (kind >= 0 && kind <= 4) {
        popup::SetTextsAndFonts(app_, this, {{kMessageId, kKindMessages[kind]}});
        okButton->setDefault(true);
    } else {
        const QString ink = popup::Text(app_, blackInk != 0 ? kBlackInkSecond : kBlackInkFirst);
        messageText->setText(FormatWithName(popup::Text(app_, kBlackInkQuestion), ink));
        messageText->setFont(app_.GetFont(kBlackInkQuestion));
        // With the cancel button as default and focused, Enter gives kResultCancel here, whereas
        // kinds 0 to 4 have okButton as their default.
        cancelButton->setDefault(true);
        cancelButton->setFocus();
    }
}

void CInformationDlg::reject() {
    // Esc and the window's close button come here through QDialog. In kinds 0, 3 and 4 the cancel
    // button is disabled, so both do nothing and one of the visible buttons has to be pressed.
    if (cancelButton->isEnabled()) done(kResultCancel);
}
