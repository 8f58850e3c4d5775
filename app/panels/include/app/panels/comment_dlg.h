#pragma once
// The comment of a calibration entry: taken once after a new calibration (mode
// 0, which only informs and cannot be cancelled) and edited later (mode 1).

#include <QDialog>
#include <cstdint>
#include <string>

class CCalibApp;
class QLabel;
class QLineEdit;
class QPushButton;

class CCommentDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 206;
    static constexpr int kIconId = 1114;
    static constexpr int kMessageId = 1116;
    static constexpr int kLabelId = 1129;
    static constexpr int kEditId = 1128;
    static constexpr int kOkId = 1149;
    static constexpr int kCancelId = 2;
    static constexpr int16_t kAfterCalibration = 0;
    static constexpr int16_t kEditing = 1;
    // The comment field of a calibration file holds 32 bytes of UTF-8.
    static constexpr int kMaxCommentBytes = 32;

    CCommentDlg(CCalibApp& app, int16_t mode, QWidget* parent = nullptr);
    // Results: IDOK after OK, IDCANCEL after Cancel (mode 1 only).
    int exec() override;
    void accept() override {}
    void reject() override;

    // Set before the box is shown; after OK the edited text.
    std::string comment;

private:
    void Initialise();

    CCalibApp& app_;
    int16_t mode;
    QLabel* icon;
    QLabel* message;
    QLabel* label;
    QLineEdit* edit;
    QPushButton* okButton;
    QPushButton* cancelButton;
};
