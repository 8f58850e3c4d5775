// The registration and scan dialogs: simulated waits, the corners the person
// registers, cancel, Alt+F4, a button error reported through the program, and a
// chart whose last row is partial.

#include "measure/table/eyeone_io_dlg.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <fstream>
#include <vector>

#include "devices/eyeone_io_sim/table.h"
#include "devices/eyeone_sim/state.h"
#include "dialog_driver.h"
#include "measure/core/measure_device.h"
#include "platform/clock.h"
#include "platform/ui/beep.h"
#include "temp_machine_root.h"

namespace {

using devices::eyeone_sim::UpdateState;

std::vector<int> gReported;

// Stands in for the host program: keeps the error code of each report with code 1, so the tests
// can tell a reported failure from a silent cancel.
void ShowingHost(int32_t code, MEASURE_ERROR_INFO* record, int32_t* answer) {
    if (code == 1) gReported.push_back(record->errorCode);
    *answer = 0;
}

class TableDialogs : public platform::test_support::TempMachineRootTest {
protected:
    void SetUp() override {
        gReported.clear();
        TheMeasureApp().hostCallback = ShowingHost;
        TheMeasureApp().SetSimulation(0);
    }
    void TearDown() override {
        // The binding outlives a test, so it is undone here. Tests that loaded no table may call
        // it too, as it then merely closes.
        ReleaseTable();
        TheMeasureApp().hostCallback = nullptr;
        TheMeasureApp().SetSimulation(0);
    }
    void LoadTable() { ASSERT_EQ(LoadTableSdk(EYEONE_IO_PATH), 0); }

    // Declared before the scope object that refers to it, so it is destroyed after it.
    platform::ui::RecordingBeepService beeps_;
    platform::ui::ScopedBeepService beepService_{beeps_};
};

TEST(PointPrompt, OnlyTheFirstIntegerPlaceholderIsFilled) {
    struct Case {
        const char* text;
        const char* shown;
    };
    // In "%099d" the first 0 is a flag and 99 is cut to 63, which leaves 62 zeros and the 2.
    // "%63d" is the largest width taken as written.
    for (const Case& c : {Case{"Point %d", "Point 2"}, Case{"No placeholder", "No placeholder"},
                          Case{"%s at %d", "%s at 2"}, Case{"%d of %d", "2 of %d"}, Case{"100%% %02i", "100% 02"},
                          // A width is padded no further than the 63 characters that are shown.
                          Case{"%-9999999999d|", "2                                                              |"},
                          Case{"%099d", "000000000000000000000000000000000000000000000000000000000000002"},
                          Case{"%63d", "                                                              2"}}) {
        EXPECT_EQ(ExecuteDialog::FormatPointPrompt(c.text, 2).toStdString(), c.shown) << c.text;
    }
}

TEST_F(TableDialogs, SimulatedRegistrationAndScanOnlyWait) {
    platform::TestClock clock;
    platform::ScopedClock scoped(clock);
    TheMeasureApp().SetSimulation(1);
    TABLE_SCAN_PARAM record{};
    ExecuteDialog registration(&record, nullptr);
    EXPECT_EQ(registration.DoModal(), 0);
    EXPECT_EQ(beeps_.Tones().size(), 3u);
    // Three points of more than 2000 ms each, counted on the test clock.
    EXPECT_GE(clock.TickCount(), 6000u);
    // The simulated registration skips StorePoint, so the record keeps its zeros.
    EXPECT_EQ(record.x3, 0.0f);
    const uint32_t scanStart = clock.TickCount();
    std::vector<double> measured(30, 0.0);
    CEyeOneiODialog scan(measured.data(), record, nullptr);
    EXPECT_EQ(scan.DoModal(), 0);
    EXPECT_GT(clock.TickCount() - scanStart, 5000u);
    // No log file means that the simulated run did not reach the table.
    EXPECT_FALSE(std::filesystem::exists(devices::eyeone_io_sim::TableLogFile()));
}

TEST_F(TableDialogs, TheOperatorRegistersTheThreeCorners) {
    ASSERT_TRUE(UpdateState({{"pressAfterMs", "0"}}));
    LoadTable();
    PrepareRegistration();
    TABLE_SCAN_PARAM record{};
    ExecuteDialog registration(&record, nullptr);
    EXPECT_EQ(registration.DoModal(), 0);
    EXPECT_EQ(beeps_.Tones().size(), 3u);
    // The corners differ in x or y from one another, so points stored in the wrong order would
    // show.
    EXPECT_EQ(record.x1, 10.0f);
    EXPECT_EQ(record.y1, 20.0f);
    EXPECT_EQ(record.x2, 10.0f);
    EXPECT_EQ(record.y2, 200.0f);
    EXPECT_EQ(record.x3, 210.0f);
    EXPECT_EQ(record.y3, 200.0f);
}

TEST_F(TableDialogs, AltF4IsSwallowedAndEscapeCancelsOnceTheWorkerSawIt) {
    // Without an automatic press the registration keeps waiting, and Escape is left to end it.
    ASSERT_TRUE(UpdateState({{"autoPress", "0"}}));
    LoadTable();
    TABLE_SCAN_PARAM record{};
    ExecuteDialog registration(&record, nullptr);
    int step = 0;
    DialogDriver driver([&] {
        if (!registration.isVisible()) return false;
        // The first visit sends Alt+F4 and returns false to be called again; the next one finds
        // the dialog still open and sends Escape.
        if (step++ == 0) {
            QTest::keyClick(&registration, Qt::Key_F4, Qt::AltModifier);
            return false;
        }
        EXPECT_TRUE(registration.isVisible());
        QTest::keyClick(&registration, Qt::Key_Escape);
        return true;
    });
    // A cancel by the operator answers 2, unlike the kXcrCancelled of a failed worker, and reports
    // nothing to the host.
    EXPECT_EQ(registration.DoModal(), 2);
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(registration.Cancelled());
    EXPECT_TRUE(gReported.empty());
}

TEST_F(TableDialogs, AButtonErrorAtTheSecondPointIsShownByTheProgram) {
    ASSERT_TRUE(UpdateState({{"pressAfterMs", "0"}, {"keyError", "1"}}));
    LoadTable();
    TABLE_SCAN_PARAM record{};
    ExecuteDialog registration(&record, nullptr);
    // The dialog itself answers kXcrCancelled; the real cause reaches the host through the
    // callback.
    EXPECT_EQ(registration.DoModal(), kXcrCancelled);
    EXPECT_EQ(gReported, std::vector<int>{kXcrInstrumentError});
    // One tone for the first point. The second press ends Work before its position is read and its
    // tone sounded.
    EXPECT_EQ(beeps_.Tones().size(), 1u);
}

TEST_F(TableDialogs, APartialLastRowIsNotScanned) {
    // Matches the record below: the inset row runs from 10.5 to 409.5, and 399 units over 19 gaps
    // make 21.
    ASSERT_TRUE(UpdateState({{"pitch", "21"}}));
    LoadTable();
    TABLE_SCAN_PARAM record{};
    record.patchCount = 150;
    record.rowLength = 20;
    record.x1 = 10, record.y1 = 20, record.x2 = 10, record.y2 = 200, record.x3 = 410, record.y3 = 200;
    std::vector<double> measured(150 * 3, 0.0);
    CEyeOneiODialog scan(measured.data(), record, nullptr);
    EXPECT_EQ(scan.DoModal(), 0);
    // 150 patches in rows of 20 make 7 whole rows, so patches 0 to 139 are filled and the last 10
    // stay 0. The step of 3 looks at the first value of each patch.
    for (size_t i = 0; i < 140 * 3; i += 3) EXPECT_NE(measured[i], 0.0) << i / 3;
    for (size_t i = 140 * 3; i < measured.size(); ++i) EXPECT_EQ(measured[i], 0.0) << i / 3;
    std::ifstream log(devices::eyeone_io_sim::TableLogFile());
    int scans = 0;
    for (std::string line; std::getline(log, line);) ++scans;
    // One logged scan a row, so no row needed a second try.
    EXPECT_EQ(scans, 7);
}

TEST_F(TableDialogs, ScanFailuresEndWithTheInstrumentError) {
    struct Case {
        const char* script;
        float x3;
    };
    // Three ways to fail: answer 9 gives up at once, three answers of 1 use up the tries, and x3 =
    // 40 leaves 29 units over 11 gaps, a pitch of 2, which PrepareTableScan refuses before a scan.
    for (const Case& c : {Case{"9", 210}, Case{"1,1,1", 210}, Case{"", 40}}) {
        SCOPED_TRACE(c.script);
        gReported.clear();
        // Clears what the previous case left in the simulated device, so its script cannot carry
        // over.
        devices::eyeone_sim::WriteState({});
        ASSERT_TRUE(UpdateState({{"scanScript", c.script}}));
        LoadTable();
        TABLE_SCAN_PARAM record{};
        record.patchCount = 24;
        record.rowLength = 12;
        record.x1 = 10, record.y1 = 20, record.x2 = 10, record.y2 = 200, record.x3 = c.x3, record.y3 = 200;
        std::vector<double> measured(24 * 3, 0.0);
        CEyeOneiODialog scan(measured.data(), record, nullptr);
        EXPECT_EQ(scan.DoModal(), kXcrCancelled);
        EXPECT_EQ(gReported, std::vector<int>{kXcrInstrumentError});
    }
}

}  // namespace
