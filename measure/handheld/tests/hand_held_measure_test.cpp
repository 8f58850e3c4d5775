// The hand-held plug-in's measurement on the bundled chart data: in simulation mode
// every strip reads its targets and the chart identification passes; from the
// simulated instrument without a sheet the identification fails and No cancels.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "devices/eyeone_sim/state.h"
#include "bundled_block.h"
#include "dialog_driver.h"
#include "measure/handheld/eyeone_dlg.h"
#include "measure/handheld/hand_held.h"
#include "platform/ui/beep.h"
#include "platform/ui/control_id.h"
#include "platform/ui/recording_message_box.h"
#include "temp_machine_root.h"

namespace {

namespace fs = std::filesystem;
using platform::test_support::TempMachineRootTest;

// Runs the plug-in's whole measurement, Open, MakeChart and Measure, against a parameter block
// built from the bundled chart data. The dialog that Measure opens is worked by a DialogDriver
// calling MeasureAllAndFinish, while message boxes and beeps go to recording services that hold
// the scripted answers. The folder given to CHandHeld decides between simulation mode and the
// simulated instrument. Instrument settings must be in the state file before the step that reads
// them, which for the generation is Open.
class HandHeldMeasure : public TempMachineRootTest {
protected:
    // A copy of the plug-in folder whose operation setting is simulation, or the
    // built one.
    std::string ModuleFolder(bool simulation) {
        return simulation ? CopyPlugInFolder(root_, "OXTRi1", true) : MEASURE_PLUGIN_DIR;
    }

    // Starts from a fresh block on each call, so a loop over cases carries no results over. The
    // arrays are allocated last, after MakeChart has described the chart in the block.
    void OpenAndMakeChart(CHandHeld& device) {
        block_ = BundledBlock();
        ASSERT_EQ(device.Open(&param_), 0);
        ASSERT_EQ(device.MakeChart(&param_), 0) << std::hex << param_.errorDetail;
        block_.AllocateArrays();
    }

    // Reads every strip (M in simulation; the instrument's button otherwise), then Finish.
    static bool MeasureAllAndFinish() {
        auto* dialog = static_cast<CEyeOneDlg*>(TheMeasureApp().activeDialog);
        // Returning false means the work isn't finished: the dialog may not be up yet, or may
        // still be busy with a strip. True comes only after Finish was clicked.
        if (dialog == nullptr || !dialog->isVisible() || dialog->Busy()) return false;
        auto* finish = static_cast<QPushButton*>(platform::ui::FindControl(dialog, kIdFinish));
        if (finish->isEnabled()) {
            finish->click();
            return true;
        }
        // The key goes to the widget with the focus, as real typing would, and to the dialog when
        // nothing has it. Each call presses once, so a strip is done before the next key.
        QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : dialog, Qt::Key_M);
        return false;
    }

    BundledBlock block_;
    // These references stay valid when OpenAndMakeChart assigns a new block, because assignment
    // replaces the contents of block_ and not the object. They must be declared after it.
    XCR_PARAM& param_ = block_.param;
    std::vector<double>& targets_ = block_.targets;
    std::vector<double>& measured_ = block_.measured;
    platform::ui::RecordingMessageBoxService boxes_;
    // Refers to boxes_, so it is declared after it and destroyed before it; the beep pair below
    // follows the same order.
    platform::ui::ScopedMessageBoxService boxService_{boxes_};
    platform::ui::RecordingBeepService beeps_;
    platform::ui::ScopedBeepService beepService_{beeps_};
};

TEST_F(HandHeldMeasure, SimulationReadsTheTargetsAndPassesTheIdentification) {
    CHandHeld device(ModuleFolder(true));
    OpenAndMakeChart(device);
    // Set up before Measure, which doesn't return until its dialog has been closed.
    DialogDriver driver(MeasureAllAndFinish);
    ASSERT_EQ(device.Measure(&param_), 0);
    EXPECT_TRUE(driver.Done());
    // An ASSERT, because the lines below index the list and would read past its end if no box had
    // been shown.
    ASSERT_GE(boxes_.Shown().size(), 3u);
    EXPECT_EQ(boxes_.Shown()[0].text, "Demo mode");
    EXPECT_EQ(boxes_.Shown()[0].flags, platform::ui::MB_ICONINFORMATION);
    EXPECT_EQ(boxes_.Shown().size(), 3u);  // no identification question
    EXPECT_EQ(param_.filter, 2);
    // The readings pass through the instrument's single-precision samples.
    for (size_t i = 0; i < targets_.size(); ++i) EXPECT_NEAR(measured_[i], targets_[i], 1e-4) << i;
    // Guards the comparison above: targets that were all zero would match readings that were never
    // taken.
    EXPECT_NE(targets_[0], 0.0);
    EXPECT_EQ(device.Close(&param_), 0);
}

TEST_F(HandHeldMeasure, InstrumentReadingsOfAnotherSheetAnsweredNoLeaveTheArray) {
    ASSERT_TRUE(devices::eyeone_sim::UpdateState({{"pressAfterMs", "1"}}));
    CHandHeld device(ModuleFolder(false));
    OpenAndMakeChart(device);
    EXPECT_EQ(param_.instrumentGeneration, 1);
    // The answers are used up in order: two OKs for the earlier boxes, then No for the
    // identification question, which is the last one shown.
    boxes_.Answer(platform::ui::IDOK);
    boxes_.Answer(platform::ui::IDOK);
    boxes_.Answer(platform::ui::IDNO);
    DialogDriver driver(MeasureAllAndFinish);
    EXPECT_EQ(device.Measure(&param_), kXcrCancelled);
    // The second button, No, is the default, so a hasty Enter doesn't accept a foreign sheet.
    EXPECT_EQ(boxes_.Shown().back().flags,
              platform::ui::MB_YESNO | platform::ui::MB_ICONWARNING | platform::ui::MB_DEFBUTTON2);
    // The caller's array must still hold its prefilled -7.0 throughout, so a cancelled measurement
    // leaves no partial readings.
    EXPECT_EQ(measured_, std::vector<double>(measured_.size(), -7.0));
    EXPECT_EQ(param_.filter, 2);
}

TEST_F(HandHeldMeasure, InstrumentFailuresBeforeTheDialog) {
    struct Case {
        const char* key;
        const char* value;
        int result;
    };
    for (const Case& c : {Case{"connected", "0", kXcrNoInstrumentLibrary}, Case{"deviceType", "EyeOneX", kXcrNoInstrumentLibrary},
                          Case{"calibrate", "1", kXcrInstrumentError}, Case{"physicalFilter", "3", kXcrUnknownFilter}}) {
        SCOPED_TRACE(c.key);
        // Clears the previous case's setting; otherwise connected=0 from the first pass would
        // still be there and decide the later ones.
        devices::eyeone_sim::WriteState({});
        ASSERT_TRUE(devices::eyeone_sim::UpdateState({{c.key, c.value}}));
        CHandHeld device(ModuleFolder(false));
        OpenAndMakeChart(device);
        // No DialogDriver is set up, since each of these failures has to return before the dialog
        // opens.
        EXPECT_EQ(device.Measure(&param_), c.result);
        if (c.result == kXcrUnknownFilter) {
            // Tested as a mask, because errorDetail is a set of bits and others may be set beside
            // this one.
            EXPECT_EQ(param_.errorDetail & 0x8, 0x8);
        }
    }
}

TEST_F(HandHeldMeasure, OpenProbesTheGeneration) {
    ASSERT_TRUE(devices::eyeone_sim::UpdateState({{"revision", "E"}}));
    CHandHeld device(ModuleFolder(false));
    OpenAndMakeChart(device);
    EXPECT_EQ(param_.instrumentGeneration, 2);
}

}  // namespace
