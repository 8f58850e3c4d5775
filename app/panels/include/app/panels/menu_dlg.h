#pragma once
// The start page: a banner and four rows of buttons that start a task
// (calibration, precision confirmation, data management, centre dialog).

#include "app/panels/button_panel.h"

class CCalibApp;

class CMenuDlg : public CButtonPanel {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 243;
    static constexpr int kCalibNewId = 1172;
    static constexpr int kCalibExistingId = 1173;
    static constexpr int kCalibManualId = 1174;
    static constexpr int kPrecisionNewId = 1175;
    static constexpr int kPrecisionExistingId = 1176;
    static constexpr int kPrecisionManualId = 1177;
    static constexpr int kManageId = 1178;
    static constexpr int kCenterId = 1179;

    CMenuDlg(CCalibApp& app, QWidget* parent);

    // The focus back to the button that started the last task.
    void FocusLastButton();

    int lastFocusedButton = kCalibNewId;

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void OnButton(int id);
};
