#pragma once
// A question or notice of the printer preparation, one of six kinds. Results:
// 1 from the first button, 2 from the second (or the right one, or Esc while
// the second is enabled).

#include <QDialog>
#include <cstdint>

class CCalibApp;
class QLabel;
class QPushButton;

class CInformationDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 153;
    static constexpr int kRightId = 1212;
    static constexpr int kCancelId = 2;
    static constexpr int kOkId = 1149;
    static constexpr int kMessageId = 1116;
    static constexpr int kIconId = 1114;
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;

    CInformationDlg(CCalibApp& app, int16_t kind, QWidget* parent = nullptr);
    // The black ink named by kind 5; before the box is shown.
    void SetBlackInk(const int16_t* value);
    int exec() override;

    void accept() override {}
    void reject() override;

private:
    void Initialise();

    CCalibApp& app_;
    QPushButton* rightButton;
    QPushButton* cancelButton;
    QPushButton* okButton;
    QLabel* messageText;
    QLabel* icon;
    int16_t kind;
    int16_t blackInk = 0;
};
