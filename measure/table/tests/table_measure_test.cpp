// The table plug-in's measurement on the bundled chart data: in simulation mode the
// results are the targets and the table is never touched; the filter slot picks the
// targets; from the simulated table without a sheet the identification fails and
// No cancels.

#include <gtest/gtest.h>

#include <QPushButton>
#include <filesystem>

#include "accept_result.h"
#include "bundled_block.h"
#include "dialog_driver.h"
#include "devices/eyeone_io_sim/table.h"
#include "devices/eyeone_sim/state.h"
#include "measure/core/ui/result_disp_dlg.h"
#include "measure/table/eyeone_io.h"
#include "platform/clock.h"
#include "platform/ui/beep.h"
#include "platform/ui/control_id.h"
#include "platform/ui/recording_message_box.h"
#include "temp_machine_root.h"

namespace {

using platform::ui::IDNO;
using platform::ui::IDOK;
using platform::ui::IDYES;

class TableMeasure : public platform::test_support::TempMachineRootTest {
protected:
    // Starts from a fresh block, so a test can call it once per case. Assigning to block_ refills
    // the same object, so param_ stays bound to the record that the device sees.
    void OpenAndMakeChart(CEyeOneiO& device) {
        block_ = BundledBlock();
        ASSERT_EQ(device.Open(&param_), 0);
        ASSERT_EQ(device.MakeChart(&param_), 0) << std::hex << param_.errorDetail;
        block_.AllocateArrays();
    }


    BundledBlock block_;
    XCR_PARAM& param_ = block_.param;
    platform::TestClock clock_;
    // Members are destroyed in reverse order, so each scoped installer must follow the object it
    // installs: the clock is uninstalled before clock_ goes away, and the box and beep services
    // below follow the same pattern.
    platform::ScopedClock scopedClock_{clock_};
    platform::ui::RecordingMessageBoxService boxes_;
    platform::ui::ScopedMessageBoxService boxService_{boxes_};
    platform::ui::RecordingBeepService beeps_;
    platform::ui::ScopedBeepService beepService_{beeps_};
};

TEST_F(TableMeasure, SimulationGivesTheTargetsWithoutTouchingTheTable) {
    CEyeOneiO device(CopyPlugInFolder(root_, "OXTRi1iO", true));
    OpenAndMakeChart(device);
    EXPECT_EQ(std::string(param_.deviceName), "Eye-One iO");
    EXPECT_TRUE(std::string(param_.chartImagePath).ends_with("/i1iO.tif"));
    boxes_.Answer(IDOK);
    boxes_.Answer(IDOK);
    boxes_.Answer(IDYES);
    // Measure is a synchronous call, so the box answers are queued and the driver is set up before
    // it starts.
    DialogDriver driver(AcceptResultDialog);
    ASSERT_EQ(device.Measure(&param_), 0);
    EXPECT_TRUE(driver.Done());
    ASSERT_EQ(boxes_.Shown().size(), 3u);
    EXPECT_EQ(boxes_.Shown()[0].text, "Demo mode");
    EXPECT_EQ(param_.filter, 2);
    EXPECT_EQ(block_.measured, block_.targets);
    // Rules out a pass in which both arrays merely hold zeros.
    EXPECT_NE(block_.targets[0], 0.0);
    EXPECT_EQ(beeps_.Tones().size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(devices::eyeone_io_sim::TableLogFile()));
}

TEST_F(TableMeasure, TheFilterSlotChoosesTheTargets) {
    struct Case {
        const char* physicalFilter;  // the simulated instrument's answer: UVCut, no, unknown
        int result;
        int16_t filter;
    };
    // Answers 2 and 1 arrive in param_.filter unchanged, even though the No ends the measurement
    // as cancelled, so the choice is checked without a scan. Answer 3 matches neither and gives
    // filter 0 with error detail 8.
    for (const Case& c : {Case{"2", kXcrCancelled, 2}, Case{"1", kXcrCancelled, 1}, Case{"3", kXcrUnknownFilter, 0}}) {
        SCOPED_TRACE(c.physicalFilter);
        // Empties the simulated state first, so that no key set for the previous case carries
        // over.
        devices::eyeone_sim::WriteState({});
        ASSERT_TRUE(devices::eyeone_sim::UpdateState({{"physicalFilter", c.physicalFilter}, {"pressAfterMs", "0"}}));
        CEyeOneiO device(MEASURE_PLUGIN_DIR);
        OpenAndMakeChart(device);
        // One recorder serves all three cases, so it is cleared before each case queues its own
        // answers.
        boxes_.Clear();
        boxes_.Answer(IDOK);
        boxes_.Answer(IDNO);  // not now: after the registration
        EXPECT_EQ(device.Measure(&param_), c.result);
        EXPECT_EQ(param_.filter, c.filter);
        if (c.result == kXcrUnknownFilter) {
            EXPECT_EQ(param_.errorDetail, 8);
        }
        EXPECT_EQ(device.Close(&param_), 0);
    }
}

TEST_F(TableMeasure, ReadingsOfAnotherSheetAnsweredNoLeaveTheArray) {
    ASSERT_TRUE(devices::eyeone_sim::UpdateState({{"pressAfterMs", "0"}, {"pitch", "1"}}));
    CEyeOneiO device(MEASURE_PLUGIN_DIR);
    OpenAndMakeChart(device);
    boxes_.Answer(IDOK);
    // This Yes goes past the question that the filter test answers with No, so the table really
    // scans; the No after it turns down the readings.
    boxes_.Answer(IDYES);
    boxes_.Answer(IDNO);
    EXPECT_EQ(device.Measure(&param_), kXcrCancelled);
    ASSERT_EQ(boxes_.Shown().size(), 3u);
    // With MB_DEFBUTTON2 the default button is No, so a bare Enter does not accept the doubtful
    // readings.
    EXPECT_EQ(boxes_.Shown().back().flags,
              platform::ui::MB_YESNO | platform::ui::MB_ICONWARNING | platform::ui::MB_DEFBUTTON2);
    // The entries still hold -7.0, the mark of an array that Measure has not written. Together
    // with the log file below, this shows that the scan ran and its readings were dropped, not
    // that the scan was skipped.
    EXPECT_EQ(block_.measured, std::vector<double>(block_.measured.size(), -7.0));
    EXPECT_TRUE(std::filesystem::exists(devices::eyeone_io_sim::TableLogFile()));
}

TEST_F(TableMeasure, FailuresBeforeTheRegistration) {
    struct Case {
        const char* key;
        const char* value;
        int result;
    };
    // Opening and making the chart succeed in all three cases; the failure shows only in Measure.
    // A missing table and another device type share one result, while the calibrate case reports
    // an instrument error. No box answers are queued here.
    for (const Case& c : {Case{"tableConnected", "0", kXcrNoInstrumentLibrary},
                          Case{"deviceType", "EyeOneX", kXcrNoInstrumentLibrary}, Case{"calibrate", "1", kXcrInstrumentError}}) {
        SCOPED_TRACE(c.key);
        devices::eyeone_sim::WriteState({});
        ASSERT_TRUE(devices::eyeone_sim::UpdateState({{c.key, c.value}}));
        CEyeOneiO device(MEASURE_PLUGIN_DIR);
        OpenAndMakeChart(device);
        EXPECT_EQ(device.Measure(&param_), c.result);
    }
}

}  // namespace
