/*
 * Asks for a file name in a modal box and keeps characters that Windows forbids out of it. Typed
 * text and the proposed name both go through FilterName, and OnEditUpdate also decides whether OK
 * can be pressed. OnOk adds the extension if it is not there and stores the result in fileName;
 * cancelling leaves fileName alone.
 */
#include "app/panels/file_name_dlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/core/calib_app.h"
#include "app/panels/beep.h"
#include "app/panels/popup_layout.h"
#include "platform/ui/message_box.h"

namespace ui = platform::ui;

namespace {

constexpr int kWidth = 355;
constexpr int kHeight = 146;
constexpr const char* kExtension = ".clb";
const QString kForbidden = QStringLiteral("\\/:;*?\"<>|");

QString TrimEnd(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace()) --end;
    return text.left(end);
}

}  // namespace

CFileNameDlg::CFileNameDlg(CCalibApp& app, QWidget* parent) : QDialog(parent), app_(app) {
    cancelButton = popup::MakeControl<QPushButton>(this, kCancelId, popup::Rect(193, 113, 281, 134));
    okButton = popup::MakeControl<QPushButton>(this, kOkId, popup::Rect(68, 113, 156, 134));
    nameEdit = popup::MakeControl<QLineEdit>(this, kEditId, popup::Rect(7, 53, 341, 74));
    nameLabel = popup::MakeControl<QLabel>(this, kLabelId, popup::Rect(7, 28, 341, 49));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &CFileNameDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CFileNameDlg::reject);
    connect(nameEdit, &QLineEdit::textChanged, this, &CFileNameDlg::OnEditUpdate);
}

QString CFileNameDlg::FilterName(const QString& text) {
    QString name = text.trimmed();
    // Removing a character can bring a space to the end: "a :" becomes "a " here. OnEditUpdate and
    // OnOk therefore trim once more.
    name.removeIf([](QChar c) { return kForbidden.contains(c); });
    return name;
}

int CFileNameDlg::exec() {
    Initialise();
    return QDialog::exec();
}

void CFileNameDlg::Initialise() {
    popup::InitPopup(app_, this, kWidth, kHeight);
    popup::SetTextsAndFonts(app_, this, {{kLabelId, 51}, {kOkId, 57}, {kCancelId, 56}});
    nameEdit->setMaxLength(maxLength);
    // The proposal is built from the printer's answers: it passes the same rule as typing.
    updating_ = true;
    nameEdit->setText(FilterName(fileName));
    updating_ = false;
    // The update was held back during setText, so it is run by hand to set the state of OK for the
    // proposal.
    OnEditUpdate();
}

void CFileNameDlg::OnEditUpdate() {
    // setText emits textChanged again. The flag stops that second call from working on a
    // half-finished change.
    if (updating_) return;
    // Taken before setText, which moves the cursor to the end.
    const int selectionEnd =
        nameEdit->hasSelectedText()
            ? nameEdit->selectionStart() + static_cast<int>(nameEdit->selectedText().size())
            : nameEdit->cursorPosition();
    const QString trimmed = nameEdit->text().trimmed();
    const QString result = FilterName(trimmed);
    // Compared with the trimmed text, so a space at the end neither beeps nor rewrites the edit,
    // and a name of several words can be typed.
    if (result != trimmed) {
        MessageBeep();
        updating_ = true;
        nameEdit->setText(result);
        updating_ = false;
        // One place back for the removed character: typing ":" into "abc" after "ab" puts the
        // cursor at 3, and it returns to 2.
        nameEdit->setCursorPosition(std::max(0, selectionEnd - 1));
    }
    const QString name = result.trimmed();
    // A leading dot is refused too, so the bare extension can't serve as a name.
    okButton->setEnabled(!name.isEmpty() && !name.startsWith('.'));
}

void CFileNameDlg::OnOk() {
    fileName = TrimEnd(nameEdit->text()).trimmed();
    const QString extension = QString::fromLatin1(kExtension);
    // The name needs at least one character before the extension. "scan" becomes "scan.clb" and
    // "a.clb" stays; "a.CLB" becomes "a.CLB.clb", because case counts.
    if (fileName.size() < extension.size() + 1 || !fileName.endsWith(extension, Qt::CaseSensitive)) {
        fileName += extension;
    }
    done(ui::IDOK);
}

void CFileNameDlg::reject() {
    done(ui::IDCANCEL);
}
