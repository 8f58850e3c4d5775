#pragma once
// The button bar along the bottom of the main window: exit, start menu, the
// manual-operations, data-management and centre views, and the manual page of
// what is on screen. The view decides which buttons show and which is disabled.

#include <cstdint>

#include "app/panels/button_panel.h"

class CCalibApp;

class CFooterDlg : public CButtonPanel {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 138;
    static constexpr int kLineId = 1038;
    static constexpr int kExitId = 1037;
    static constexpr int kMenuId = 1074;
    static constexpr int kManualId = 1084;
    static constexpr int kManageId = 1053;
    static constexpr int kCenterId = 1071;
    static constexpr int kDocumentId = 1035;

    CFooterDlg(CCalibApp& app, int16_t initialView, QWidget* parent);

    void SetFirstStep();
    void SetStep(int16_t step);
    void SetWizardView(int16_t mode);
    void SetMenuView();
    void SetManualView(int16_t mode);
    void SetManageView(int16_t mode);
    void SetCenterView();

    // The manual topic of the document button for a view and mode.
    static int ManualTopic(int16_t view, int16_t mode);

    int16_t view;
    int16_t mode = 0;

private:
    void UpdateButtons();
    void OnButton(int id);
};
