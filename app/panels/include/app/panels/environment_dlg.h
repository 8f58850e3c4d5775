#pragma once
// The two environment settings: the temperature unit and the drying time of
// printed charts (10 to 120 minutes).

#include <QDialog>
#include <QString>
#include <cstdint>

class CCalibApp;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class CEnvironmentDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 211;
    static constexpr int kCelsiusId = 1133;
    static constexpr int kFahrenheitId = 1135;
    static constexpr int kDryingGroupId = 1136;
    static constexpr int kDryingEditId = 1137;
    static constexpr int kDefaultId = 1138;
    static constexpr int kSpinId = 1140;
    static constexpr int kMinutesId = 1141;
    static constexpr int kUnitGroupId = 1142;
    static constexpr int kOkId = 1145;
    static constexpr int kCancelId = 2;
    static constexpr int kMinMinutes = 10;
    static constexpr int kMaxMinutes = 120;

    explicit CEnvironmentDlg(CCalibApp& app, QWidget* parent = nullptr);
    int exec() override;
    void accept() override {}
    void reject() override;

    // One step of the up-down control (+1 up, -1 down).
    void StepDryingTime(int delta);

    // Set by the caller before the dialog runs; after OK the chosen values.
    int32_t unit = 0;  // 0 Celsius, 1 Fahrenheit
    QString dryingText = QStringLiteral("30");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Initialise();
    void OnDryingEditLeft();
    void OnOk();

    CCalibApp& app_;
    QPushButton* cancelButton;
    QPushButton* okButton;
    QPushButton* defaultButton;
    QLabel* minutesLabel;
    QWidget* dryingSpin;
    QLineEdit* dryingEdit;
    QGroupBox* dryingGroup;
    QGroupBox* unitGroup;
    QRadioButton* celsiusRadio;
    QRadioButton* fahrenheitRadio;
};
