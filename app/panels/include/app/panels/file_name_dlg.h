#pragma once
// Asks for the file name of a new calibration. Characters that cannot be part
// of a file name are removed as they are typed, and from the proposal too, so
// that the name never reaches outside its folder.

#include <QDialog>
#include <QString>
#include <cstdint>

class CCalibApp;
class QLabel;
class QLineEdit;
class QPushButton;

class CFileNameDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 207;
    static constexpr int kCancelId = 2;
    static constexpr int kOkId = 1149;
    static constexpr int kEditId = 1132;
    static constexpr int kLabelId = 1130;

    explicit CFileNameDlg(CCalibApp& app, QWidget* parent = nullptr);
    // Results: IDOK (fileName holds the name with its extension) or IDCANCEL.
    int exec() override;
    void accept() override {}
    void reject() override;

    // The text without blanks at either end and without the ten characters a file
    // name cannot hold (\ / : ; * ? " < > |).
    static QString FilterName(const QString& text);

    // The proposal, and after OK the accepted name.
    QString fileName;
    uint16_t maxLength = 246;

private:
    void Initialise();
    void OnEditUpdate();
    void OnOk();

    CCalibApp& app_;
    QPushButton* cancelButton;
    QPushButton* okButton;
    QLineEdit* nameEdit;
    QLabel* nameLabel;
    bool updating_ = false;
};
