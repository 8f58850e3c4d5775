#pragma once
// Shown after a calibration was applied to the printer driver: the printer
// settings that the calibration now serves.

#include <QDialog>
#include <cstdint>

class CCalibApp;
class InfoList;
class QLabel;
class QPushButton;

class CApplyDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 192;
    static constexpr int kOkId = 1;
    static constexpr int kListId = 1113;
    static constexpr int kHeadlineId = 1115;
    static constexpr int kIconId = 1114;

    CApplyDlg(CCalibApp& app, int32_t calibIndexId, int32_t flag, QWidget* parent = nullptr);

    // OK ends the box; Esc does nothing.
    void reject() override {}
    const InfoList* SettingsList() const { return settingsList; }

private:
    void FillValues(CCalibApp& app);

    QPushButton* okButton;
    InfoList* settingsList;
    QLabel* headline;
    QLabel* icon;
    int32_t calibIndexId;
    int32_t flag;
};
