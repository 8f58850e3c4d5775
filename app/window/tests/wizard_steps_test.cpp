// The wizard's step machine on the main window: where Next leads from step 0,
// the measuring-device check's texts, and the score shown again at step 7.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "app/panels/list_dlg.h"
#include "app/panels/precision_dlg.h"
#include "app/panels/wizard_view_dlg.h"
#include "common/prn_engine.h"
#include "platform/ui/control_id.h"
#include "platform/ui/message_box.h"
#include "window_fixture.h"

namespace window_test {
namespace {

class WizardSteps : public WindowTest {
protected:
    void SetUp() override { ASSERT_TRUE(Open()); }

    // The wizard of the mode on a list holding one entry of that state (the
    // placeholder row for -1), selected; Next at step 0.
    int16_t NextFromStepZero(int16_t mode, int16_t state, int32_t applied) {
        window->ShowWizardView(mode, state == -1 ? 0 : 1);
        window->listPanel->DeleteAllEntries();
        window->entries.clear();
        if (state == -1) {
            window->listPanel->AddNewRow();
        } else {
            auto entry = std::make_unique<LIST_DATA>();
            entry->info.state = state;
            entry->info.applied = applied;
            entry->info.calibIndexId = 102;
            window->listPanel->InsertEntry(*entry, 0);
            window->entries.push_back(std::move(entry));
        }
        window->listPanel->SelectEntry(state == -1 ? -1 : 0);
        window->step = 0;
        int16_t stateOut = 0;
        int32_t appliedOut = 0;
        const int16_t next = window->OnWizardNext(&stateOut, &appliedOut);
        EXPECT_EQ(stateOut, state);
        EXPECT_EQ(appliedOut, applied);
        return next;
    }
};

TEST_F(WizardSteps, NextFromStepZeroFollowsTheModeAndTheEntry) {
    struct Case {
        int16_t mode;
        int16_t state;
        int32_t applied;
        int16_t next;
    };
    const Case cases[] = {
        // Precision confirmation.
        {1, 2, 0, 3},
        {1, 3, 0, 5},
        {1, 4, 0, 6},
        {1, 5, 0, 7},
        {1, 5, 1, 7},
        {1, 0, 0, 0},
        {1, 1, 0, 0},
        // Calibration.
        {0, -1, 0, 1},
        {0, 0, 0, 5},
        {0, 1, 0, 6},
        {0, 2, 0, 7},
        {0, 3, 0, 7},
        {0, 4, 0, 7},
        {0, 5, 0, 7},
        // An applied calibration stays.
        {0, 2, 1, 0},
        {0, 5, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextFromStepZero(c.mode, c.state, c.applied), c.next)
            << "mode " << c.mode << " state " << c.state << " applied " << c.applied;
        EXPECT_EQ(window->step, c.next);
    }
    EXPECT_EQ(FirstWizardStep(0, 6, 0), 0);
    EXPECT_EQ(FirstWizardStep(0, -2, 0), 0);
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(WizardSteps, DeviceCheckHandsTheChartTextsToTheWizardView) {
    for (const auto& [code, text] : {std::pair{1, "T101"}, std::pair{5, "T102"}, std::pair{0, "T101"}}) {
        meter->inkCountCode = code;
        ASSERT_EQ(NextFromStepZero(0, -1, 0), 1);
        EXPECT_EQ(window->wizardPanel->deviceName, "Meter");
        EXPECT_EQ(window->wizardPanel->instrumentText1, "T516");  // the meter's print size 1
        EXPECT_EQ(window->wizardPanel->instrumentText2, text) << "ink code " << code;
        EXPECT_EQ(window->wizardPanel->instrumentFlag, 0);
    }
    // Every print size the plug-in may report.
    const std::pair<int, int> sizes[] = {{0, 515}, {1, 516}, {2, 519}, {3, 520}, {4, 0}, {-1, 0}};
    for (const auto& [size, textId] : sizes) EXPECT_EQ(ChartSizeTextId(size), textId) << "size " << size;
}

TEST_F(WizardSteps, AFailedDeviceCheckStaysAtStepZero) {
    meter->failOperation = kXcrMakeChart;
    meter->failResult = -3;
    EXPECT_EQ(NextFromStepZero(0, -1, 0), 0);
    EXPECT_EQ(BoxTexts().size(), 1u);
}

TEST_F(WizardSteps, AScoredPrecisionEntryShowsItsScoreAgainAndStays) {
    ASSERT_EQ(NextFromStepZero(1, 5, 0), 7);
    window->entries[0]->info.precisionScore = 80;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* score = qobject_cast<CPrecisionDlg*>(QApplication::activeModalWidget());
        shown = score != nullptr;
        if (score != nullptr) score->accept();
    });
    int16_t state = 0;
    int32_t applied = 0;
    EXPECT_EQ(window->OnWizardNext(&state, &applied), 7);
    EXPECT_TRUE(shown);
    EXPECT_EQ(state, 5);
}

}  // namespace
}  // namespace window_test

namespace window_test {
namespace {

TEST_F(WizardSteps, ANewCalibrationWalksToThePrintStep) {
    window->ShowWizardView(0, 0);
    EXPECT_EQ(window->listPanel->GetSelectedEntry(), -1);
    int16_t state = 0;
    int32_t applied = 0;
    EXPECT_EQ(window->OnWizardNext(&state, &applied), 1);
    EXPECT_EQ(window->OnWizardNext(&state, &applied), 2);
    EXPECT_EQ(window->OnWizardNext(&state, &applied), 3);
    // The printer is ready, has its serial and takes the preparation.
    EXPECT_EQ(window->OnWizardNext(&state, &applied), 4)
        << (BoxTexts().empty() ? "" : BoxTexts()[0].toStdString());
    EXPECT_EQ(state, -1);
    // Without the model's rasterizer no chart is printed: the step stays and no
    // entry is made.
    machine.boxes.Clear();
    EXPECT_EQ(window->OnWizardNext(&state, &applied), 4);
    EXPECT_FALSE(BoxTexts().empty());
    EXPECT_TRUE(window->entries.empty());
    // Back to the first step from the wizard view's button.
    window->OnPanelMessage(WM_WIZARD_RESTART, 0, 0);
    EXPECT_EQ(window->step, 0);
    window->OnPanelMessage(WM_WIZARD_GOTO_STEP, 3, 0);
    EXPECT_EQ(window->step, 3);
}

// A printer whose state cannot be read, nor its model: after the operator's one choice to go on at
// step 3 the preparation passes (its SN state unread as well), and step 4 asks nothing again before
// the print road runs; the serial is the unknown one.
TEST_F(WizardSteps, AfterTheOperatorWentOnWithAnUnreadPrinterNoBoxAsksAgain) {
    engine->checkPrinterModelResult = kEngineNoReply;
    engine->printerStates = {kPrinterStateUnreadable};
    engine->snExResult = kEngineNoReply;
    machine.app.currentSerial.clear();
    window->ShowWizardView(0, 0);
    int16_t state = 0;
    int32_t applied = 0;
    window->step = 3;
    machine.boxes.Answer(platform::ui::IDOK);
    EXPECT_EQ(window->OnWizardNext(&state, &applied), 4);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"T770"});
    EXPECT_EQ(machine.app.currentSerial, "0000000000");
    machine.boxes.Clear();
    window->OnWizardNext(&state, &applied);  // the print road runs: no chart without a rasterizer here
    const std::vector<QString> texts = BoxTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), QString("T770")), 0);
}

}  // namespace
}  // namespace window_test

namespace window_test {
namespace {

// A chart printed a moment ago with a drying time of 10 minutes: the wizard
// reaches the measuring step only once the countdown has marked it dry.
class DryingSteps : public WizardSteps {
protected:
    void SetUp() override {
        WizardSteps::SetUp();
        machine.app.dryingMinutes = "10";
    }
    // The wizard of the mode on an existing entry printed now, in the state of a fresh print.
    void OpenOnPrintedEntry(int16_t mode) {
        window->ShowWizardView(mode, 1);
        window->listPanel->DeleteAllEntries();
        window->entries.clear();
        auto entry = std::make_unique<LIST_DATA>();
        const platform::LocalTime now = clock.Local();
        const CalibDateTime printed{now.year, now.month, now.day, now.hour, now.minute, now.second};
        entry->info.state = mode == 1 ? kCalibStatePrecisionPrinted : kCalibStatePrinted;
        if (mode == 1) {
            entry->info.precisionPrintDate = printed;
        } else {
            entry->info.printDate = printed;
        }
        entry->info.calibIndexId = 102;
        window->listPanel->InsertEntry(*entry, 0);
        window->entries.push_back(std::move(entry));
        window->OnTimer(kDryingTimerId);
        window->listPanel->SelectEntry(0);
    }
    QPushButton* Next() const {
        return qobject_cast<QPushButton*>(platform::ui::FindControl(window->wizardPanel, CWizardViewDlg::kNextId));
    }
    void Minutes(int minutes) {
        for (int s = 0; s < minutes * 60; s += 5) {
            clock.Advance(5000);
            window->OnTimer(kDryingTimerId);
        }
    }
};

TEST_F(DryingSteps, NextAtTheDryingStepWaitsForTheCountdown) {
    for (int16_t mode : {0, 1}) {
        OpenOnPrintedEntry(mode);
        ASSERT_TRUE(Next()->isEnabled()) << "mode " << mode;
        Next()->click();
        ASSERT_EQ(window->step, 5) << "mode " << mode;
        EXPECT_FALSE(Next()->isEnabled()) << "mode " << mode;
        Minutes(3);
        EXPECT_FALSE(Next()->isEnabled()) << "mode " << mode;
        // Asked all the same, the window keeps the step.
        int16_t state = 0;
        int32_t applied = 0;
        EXPECT_EQ(window->OnWizardNext(&state, &applied), 5) << "mode " << mode;
        Next()->click();
        EXPECT_EQ(window->step, 5) << "mode " << mode;
        Minutes(8);
        EXPECT_TRUE(Next()->isEnabled()) << "mode " << mode;
        Next()->click();
        EXPECT_EQ(window->step, 6) << "mode " << mode;
    }
}

}  // namespace
}  // namespace window_test
