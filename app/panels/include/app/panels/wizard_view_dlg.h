#pragma once
// The wide wizard panel: the run's title, heading and picture, the instruction
// of the current step and the buttons to the first step, back and next. The
// main window runs the steps; the panel asks for a step and shows the answer.

#include <QPixmap>
#include <QString>
#include <cstdint>
#include <string>

#include "app/panels/button_panel.h"

class CCalibApp;
class QLabel;

class CWizardViewDlg : public CButtonPanel {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 137;
    static constexpr int kTitleId = 1199;
    static constexpr int kPictureId = 1200;
    static constexpr int kHeadingId = 1201;
    static constexpr int kInstructionId = 1046;
    static constexpr int kFirstStepId = 1047;
    static constexpr int kBackId = 1048;
    static constexpr int kNextId = 1049;

    CWizardViewDlg(CCalibApp& app, QWidget* parent);

    void SetWizardView(int16_t mode, int16_t existing, int16_t state, int32_t applied);
    void EnableNextButton(Bool16 enable);
    void EnableBackButton(Bool16 enable);
    // The main window's measuring-device check hands these over.
    void SetDeviceName(const std::string& name) { deviceName = name; }
    void SetChartSizeText(const std::string& text) { instrumentText1 = text; }
    void SetInkCountText(const std::string& text) { instrumentText2 = text; }

    // The step Back leads to from the current one.
    int16_t BackStep() const;
    // The texts and buttons of the current step.
    void UpdateTexts();
    void UpdateButtons();

    int16_t step = -1;
    int16_t mode = 0;
    int16_t existing = 0;
    int16_t entryState = -2;
    int32_t appliedMark = 0;
    int16_t deviceKind = 1;
    std::string deviceName;
    std::string instrumentText1;
    std::string instrumentText2;
    int16_t instrumentFlag = 1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The text id of the instruction at the current step.
    int InstructionTextId() const;
    void OnFirstStep();
    void OnBack();
    void OnNext();

    CCalibApp& app_;
    QLabel* title;
    QLabel* picture;
    QLabel* heading;
    QLabel* instruction;
};
