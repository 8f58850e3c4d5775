/*
 * Shows a modal box for typing a comment, in one of two layouts chosen by the mode given at
 * construction. The constructor builds the controls once, and exec fills them from the members
 * before each run. OK copies the edit into comment and closes with IDOK, while Cancel closes with
 * IDCANCEL and leaves comment as it was.
 */
#include "app/panels/comment_dlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QValidator>

#include "app/core/calib_app.h"
#include "app/panels/popup_layout.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int kWidth = 355;
constexpr int kHeight = 151;
constexpr int kNewMessage = 7005;
constexpr int kEditMessage = 11005;
constexpr int kLabelText = 71;
constexpr int kOkText = 57;
constexpr int kCancelText = 56;

// Refuses input whose UTF-8 form would not fit the comment field.
class Utf8LengthValidator : public QValidator {
public:
    Utf8LengthValidator(int maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}
    // Counts bytes, not characters: a kana is one QChar but three bytes in UTF-8. Invalid makes
    // the line edit refuse the keystroke, so over-long text can't be typed.
    State validate(QString& input, int&) const override {
        return input.toUtf8().size() <= maxBytes_ ? Acceptable : Invalid;
    }

private:
    int maxBytes_;
};

}  // namespace

CCommentDlg::CCommentDlg(CCalibApp& app, int16_t value, QWidget* parent)
    : QDialog(parent), app_(app), mode(value) {
    icon = popup::MakeControl<QLabel>(this, kIconId, popup::Rect(7, 7, 39, 39));
    message = popup::MakeControl<QLabel>(this, kMessageId, popup::Rect(47, 6, 341, 58));
    label = popup::MakeControl<QLabel>(this, kLabelId, popup::Rect(7, 65, 341, 86));
    edit = popup::MakeControl<QLineEdit>(this, kEditId, popup::Rect(7, 90, 341, 111));
    okButton = popup::MakeControl<QPushButton>(this, kOkId, popup::Rect(133, 118, 221, 139));
    // This place overlaps the first place of OK (193 lies inside 133 to 221). The two are not
    // shown like that: Initialise either hides Cancel or moves OK left to 68 to 156.
    cancelButton = popup::MakeControl<QPushButton>(this, kCancelId, popup::Rect(193, 118, 281, 139));
    message->setWordWrap(true);
    edit->setMaxLength(kMaxCommentBytes);
    edit->setValidator(new Utf8LengthValidator(kMaxCommentBytes, edit));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, [this] {
        comment = edit->text().toStdString();
        done(platform::ui::IDOK);
    });
    connect(cancelButton, &QPushButton::clicked, this, &CCommentDlg::reject);
}

int CCommentDlg::exec() {
    Initialise();
    return QDialog::exec();
}

void CCommentDlg::Initialise() {
    popup::InitPopup(app_, this, kWidth, kHeight);
    // After a calibration there is nothing to go back to, so the box offers OK alone. Otherwise
    // the icon goes and the message takes over its column.
    if (mode == kAfterCalibration) {
        icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
        cancelButton->hide();
    } else {
        icon->hide();
        message->setGeometry(popup::Rect(7, 15, 341, 58));
        okButton->setGeometry(popup::Rect(68, 118, 156, 139));
        cancelButton->show();
    }
    popup::SetTextsAndFonts(app_, this,
                            {{kMessageId, mode == kAfterCalibration ? kNewMessage : kEditMessage},
                             {kLabelId, kLabelText},
                             {kOkId, kOkText},
                             {kCancelId, kCancelText}});
    edit->setText(QString::fromStdString(comment));
}

void CCommentDlg::reject() {
    // Esc and the window's close button come here too. With Cancel hidden they do nothing, and the
    // box stays open until OK. isHidden tests the button's own hide flag, whatever the state of
    // the dialog.
    if (!cancelButton->isHidden()) done(platform::ui::IDCANCEL);
}
