// The hand-held measurement dialog, driven offscreen: the grid's layout, strip and
// spot readings in simulation mode and from the simulated instrument, the cursor,
// the tolerance, Escape, Finish and the beeps.

#include "measure/handheld/eyeone_dlg.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "devices/eyeone_sim/state.h"
#include "dialog_driver.h"
#include "legend_checks.h"
#include "measure/core/ui/dialog_support.h"
#include "measure/handheld/awaiting_press.h"
#include "measure/handheld/eyeone_sdk.h"
#include "platform/ui/beep.h"
#include "platform/ui/control_id.h"
#include "platform/ui/recording_message_box.h"
#include "temp_machine_root.h"

namespace {

using platform::test_support::TempMachineRootTest;
using platform::ui::Tone;

// A sheet of strips x stripLength patches whose targets tell the patches apart.
struct Sheet {
    // The request points into this object's own vectors and parameter block. A Sheet must
    // therefore outlive its dialog, and a copy would still point at the original.
    Sheet(int strips, int stripLength) : targets(static_cast<size_t>(strips * stripLength) * 3), measured(targets.size()) {
        for (size_t p = 0; p < targets.size() / 3; ++p) {
            // Patch 8 gets 48, 1, -3. The triple repeats only after 350 patches, so a reading
            // stored at a wrong place in a small sheet shows up as a wrong value.
            targets[p * 3] = 40.0 + static_cast<double>(p % 50);
            targets[p * 3 + 1] = static_cast<double>(p % 7);
            targets[p * 3 + 2] = -static_cast<double>(p % 5);
        }
        param.blockSize = kXcrBlockSize;
        setup.request.param = &param;
        setup.request.totalCount = strips * stripLength;
        setup.request.rowLength = stripLength;
        setup.request.sheetTargets = targets.data();
        setup.request.sheetMeasured = measured.data();
        setup.simulation = true;
    }
    // Stays declared before measured, whose initializer takes its size from here.
    std::vector<double> targets;
    std::vector<double> measured;
    XCR_PARAM param{};
    EyeOneDlgSetup setup;
};

// Replaces message boxes and beeps by recorders, so a question raised by the dialog gets a
// prepared answer instead of waiting for an operator, and the tests can check what was shown and
// sounded.
class EyeOneDialog : public TempMachineRootTest {
protected:
    // The folder "none" is not created here, so a test starts without language or settings files
    // unless it sets up its own.
    void SetUp() override { TheMeasureApp().Settings().SetLanguageFolder((root_ / "none").string()); }
    // Runs after simulated tests too, where no library was loaded; LoadEyeOneSdk likewise closes
    // before its first load.
    void TearDown() override { OXi1_Close(); }

    static void Press(CEyeOneDlg& dialog, int key) {
        // Keys go where a real keyboard would send them, to the focused widget; without a focus
        // the dialog itself gets them.
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &dialog;
        QTest::keyClick(target, static_cast<Qt::Key>(key));
    }
    static QPushButton* Button(CEyeOneDlg& dialog, int id) {
        // The cast is unchecked, so the id has to belong to a push button.
        return static_cast<QPushButton*>(platform::ui::FindControl(&dialog, id));
    }
    static bool ArrowsOff(CEyeOneDlg& dialog) {
        for (int id : {kIdArrowUp, kIdArrowDown, kIdArrowLeft, kIdArrowRight})
            if (Button(dialog, id)->isEnabled()) return false;
        return true;
    }

    // Each recorder is declared before the scoped object that installs it. Members are destroyed
    // in reverse order, so the recorder outlives its installation.
    platform::ui::RecordingMessageBoxService boxes_;
    platform::ui::ScopedMessageBoxService boxService_{boxes_};
    platform::ui::RecordingBeepService beeps_;
    platform::ui::ScopedBeepService beepService_{beeps_};
};

TEST_F(EyeOneDialog, GridOfTenStripsOfTwentyOne) {
    Sheet sheet(10, 21);
    CEyeOneDlg dialog(sheet.setup, nullptr);
    DialogDriver driver([&] {
        EXPECT_EQ(dialog.Strips(), 10);
        EXPECT_EQ(dialog.StripLength(), 21);
        EXPECT_EQ(dialog.RowHeight(), 25);
        EXPECT_EQ(dialog.ColumnWidth(), 27);
        // Labels run from right to left and from bottom to top: the last column is A and the last
        // row is 1. Measuring starts at that corner, in column 9.
        EXPECT_EQ(dialog.ColumnLabel(9), "A");
        EXPECT_EQ(dialog.ColumnLabel(0), "J");
        EXPECT_EQ(dialog.RowLabel(20), "1");
        EXPECT_EQ(dialog.RowLabel(0), "21");
        // Ten columns of 27 make 270 and 21 rows of 25 make 525. The origin leaves a label column
        // and a label row plus margins of 19 and 12.
        EXPECT_EQ(dialog.Grid()->geometry(), QRect(27 + 19, 25 + 12, 270, 525));
        EXPECT_EQ(dialog.CurrentColumn(), 9);
        // In strip mode the cursor spans the whole strip, 21 rows with both ends counted.
        EXPECT_EQ(dialog.Grid()->cursorEndRow - dialog.Grid()->cursorStartRow, 20);
        EXPECT_TRUE(ArrowsOff(dialog));
        EXPECT_FALSE(Button(dialog, kIdFinish)->isEnabled());
        // Alt+F4 and Enter do nothing; Escape cancels.
        QTest::keyClick(&dialog, Qt::Key_F4, Qt::AltModifier);
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        Press(dialog, Qt::Key_Escape);
        return true;
    });
    EXPECT_EQ(dialog.DoModal(), kDialogCancelled);
}

// The legend of the grid's marks lies in the free room under the arrow buttons, for
// strips of few long cells and of many short ones.
TEST_F(EyeOneDialog, TheGridExplainsItsMarks) {
    const QString text =
        "A warning triangle marks a patch whose measured colour lies outside the tolerance; a red cross, a patch "
        "that was not read.";
    std::filesystem::create_directories(root_ / "texts" / "Settings");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the settings are pointed at the folder.
    std::ofstream(root_ / "texts" / "Settings" / "Localize.ini") << "00000020=" << text.toStdString() << "\n";
    TheMeasureApp().Settings().SetLanguageFolder((root_ / "texts").string());
    for (const std::pair<int, int>& shape : {std::pair{10, 21}, std::pair{3, 264}, std::pair{2, 2}}) {
        // Named copies: a lambda cannot capture a structured binding in every compiler of C++20.
        const int strips = shape.first;
        const int stripLength = shape.second;
        Sheet sheet(strips, stripLength);
        CEyeOneDlg dialog(sheet.setup, nullptr);
        DialogDriver driver([&] {
            SCOPED_TRACE(testing::Message() << strips << " strips of " << stripLength);
            ExpectLegendShown(dialog, text);
            Press(dialog, Qt::Key_Escape);
            return true;
        });
        EXPECT_EQ(dialog.DoModal(), kDialogCancelled);
    }
}

TEST_F(EyeOneDialog, SimulatedStripsReadTheirTargetsUntilFinish) {
    Sheet sheet(3, 4);
    CEyeOneDlg dialog(sheet.setup, nullptr);
    int pressed = 0;
    DialogDriver driver([&] {
        // The lambda is called again as long as it returns false. It waits here until the previous
        // press has become a finished reading; pressing earlier could lose the press.
        if (dialog.Busy() || dialog.Readings() < pressed) return false;
        if (pressed < 3) {
            // Strips are read from right to left, in columns 2, 1 and 0. After the last one the
            // cursor stays on column 0.
            EXPECT_EQ(dialog.CurrentColumn(), 2 - pressed);
            Press(dialog, Qt::Key_M);
            ++pressed;
            return false;
        }
        EXPECT_EQ(dialog.CurrentColumn(), 0);
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 3; ++column) {
                EXPECT_EQ(dialog.Grid()->CellAt(row, column)->status, kCellInTolerance) << row << "," << column;
            }
        }
        EXPECT_TRUE(Button(dialog, kIdFinish)->isEnabled());
        EXPECT_TRUE(Button(dialog, kIdFinish)->hasFocus());
        // No identification: the question comes, and Yes accepts the readings.
        boxes_.Answer(platform::ui::IDYES);
        Button(dialog, kIdFinish)->click();
        return true;
    });
    EXPECT_EQ(dialog.DoModal(), kDialogFinished);
    // The simulation hands back the targets themselves, so the doubles can be compared exactly.
    EXPECT_EQ(sheet.measured, sheet.targets);
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    // The second button, No, is the default, so a stray Enter does not accept the sheet.
    EXPECT_EQ(boxes_.Shown()[0].flags, platform::ui::MB_YESNO | platform::ui::MB_ICONWARNING | platform::ui::MB_DEFBUTTON2);
    // One tone for each strip read whole; a short strip sounds Tone{170, 300} instead.
    EXPECT_EQ(beeps_.Tones(), std::vector<Tone>(3, Tone{400, 90}));
}

// The simulated button is one flag: a press before the worker takes the pending one merges with it,
// and a press while the reading is made is swallowed. The dialog tells when it takes the next press as
// a reading of its own, which a tool that presses once per strip waits for.
TEST_F(EyeOneDialog, PressesBeforeTheReadingIsProcessedReadOneStrip) {
    Sheet sheet(3, 2);
    CEyeOneDlg dialog(sheet.setup, nullptr);
    // A property that is not set reads as false here, so a dialog that never announced itself
    // counts as not waiting.
    const auto awaiting = [&] { return dialog.property(kAwaitingPressProperty).toBool(); };
    int step = 0;
    DialogDriver driver([&] {
        switch (step) {
            case 0:
                EXPECT_TRUE(awaiting());
                Press(dialog, Qt::Key_M);
                Press(dialog, Qt::Key_M);
                EXPECT_FALSE(awaiting());
                while (!dialog.Busy()) QThread::yieldCurrentThread();
                // This press comes while the worker is busy. It must neither start a reading nor
                // stay pending for the next strip.
                Press(dialog, Qt::Key_M);
                EXPECT_FALSE(awaiting());
                step = 1;
                // Returning gives the dialog's thread back to its event loop, which the worker's
                // reading needs to be completed.
                return false;
            case 1:
                if (!awaiting()) return false;
                // Three presses, one strip: the cursor moved to the next strip once.
                EXPECT_EQ(dialog.Readings(), 1);
                EXPECT_EQ(dialog.CurrentColumn(), 1);
                EXPECT_FALSE(dialog.Busy());
                Press(dialog, Qt::Key_M);
                step = 2;
                return false;
            default:
                if (!awaiting()) return false;
                // Exactly two readings show that none of the extra presses was kept.
                EXPECT_EQ(dialog.Readings(), 2);
                EXPECT_EQ(dialog.CurrentColumn(), 0);
                Press(dialog, Qt::Key_Escape);
                return true;
        }
    });
    EXPECT_EQ(dialog.DoModal(), kDialogCancelled);
    EXPECT_EQ(dialog.Readings(), 2);
}

TEST_F(EyeOneDialog, MismatchAnsweredNoCancels) {
    Sheet sheet(1, 2);
    CEyeOneDlg dialog(sheet.setup, nullptr);
    bool pressed = false;
    DialogDriver driver([&] {
        if (!pressed) {
            Press(dialog, Qt::Key_M);
            pressed = true;
            return false;
        }
        if (dialog.Busy() || dialog.Readings() < 1) return false;
        // The answer is set before the click, because click() runs the handler, and with it the
        // question, before it returns.
        boxes_.Answer(platform::ui::IDNO);
        Button(dialog, kIdFinish)->click();
        return true;
    });
    EXPECT_EQ(dialog.DoModal(), kDialogCancelled);
}

TEST_F(EyeOneDialog, EscapeWhileAReadingIsProcessedDoesNothing) {
    Sheet sheet(2, 3);
    CEyeOneDlg dialog(sheet.setup, nullptr);
    int step = 0;
    DialogDriver driver([&] {
        if (step == 0) {
            Press(dialog, Qt::Key_M);
            // The worker marks itself busy; its reading waits for this thread.
            while (!dialog.Busy()) QThread::yieldCurrentThread();
            // Ignored while busy. The same key closes the dialog below, once the reading is done.
            Press(dialog, Qt::Key_Escape);
            EXPECT_TRUE(dialog.isVisible());
            step = 1;
            return false;
        }
        if (dialog.Busy() || dialog.Readings() < 1) return false;
        EXPECT_TRUE(dialog.isVisible());
        Press(dialog, Qt::Key_Escape);
        return true;
    });
    EXPECT_EQ(dialog.DoModal(), kDialogCancelled);
    // The reading that was under way when Escape came has still been counted.
    EXPECT_EQ(dialog.Readings(), 1);
}

TEST_F(EyeOneDialog, SpotModeStopsOnTheTopLeftCell) {
    Sheet sheet(2, 2);
    CEyeOneDlg dialog(sheet.setup, nullptr);
    // -1 means that spot mode has not been chosen yet; from 0 on it counts presses.
    int pressed = -1;
    DialogDriver driver([&] {
        if (pressed < 0) {
            static_cast<QRadioButton*>(platform::ui::FindControl(&dialog, kIdSpotMode))->click();
            EXPECT_TRUE(dialog.SpotMode());
            // Spot readings start at the bottom right cell, which is 1, 1 on a sheet of 2 x 2.
            EXPECT_EQ(dialog.CurrentRow(), 1);
            EXPECT_EQ(dialog.CurrentColumn(), 1);
            pressed = 0;
        }
        if (dialog.Busy() || dialog.Readings() < pressed) return false;
        // Five presses for four cells: the fifth finds the cursor on the top left cell and reads
        // it once more, so the count reaches 5 without the cursor leaving the grid.
        if (pressed < 5) {
            Press(dialog, Qt::Key_M);
            ++pressed;
            return false;
        }
        EXPECT_EQ(dialog.CurrentRow(), 0);
        EXPECT_EQ(dialog.CurrentColumn(), 0);
        EXPECT_EQ(dialog.Grid()->cursorStartRow, 0);
        // In spot mode the cursor is a single row high.
        EXPECT_EQ(dialog.Grid()->cursorEndRow, 0);
        Press(dialog, Qt::Key_Escape);
        return true;
    });
    EXPECT_EQ(dialog.DoModal(), kDialogCancelled);
    EXPECT_EQ(dialog.Readings(), 5);
}

TEST_F(EyeOneDialog, ShortStripFromTheInstrumentIsReadAgain) {
    // The simulated instrument presses its own button, which is why this test sends no key for a
    // reading. The first strip comes 4 samples short of 21.
    ASSERT_TRUE(devices::eyeone_sim::UpdateState({{"shortBy", "4"}, {"stripLength", "21"}, {"pressAfterMs", "1"}}));
    ASSERT_EQ(LoadEyeOneSdk(EYEONE_PATH), kSdkLoaded);
    Sheet sheet(2, 21);
    sheet.setup.simulation = false;
    CEyeOneDlg dialog(sheet.setup, nullptr);
    DialogDriver driver([&] {
        if (dialog.Busy() || dialog.Readings() < 1) return false;
        if (dialog.Readings() == 1) {
            EXPECT_EQ(dialog.CurrentColumn(), 1);
            for (int row = 0; row < 21; ++row) {
                const CCellCtrl::Cell* cell = dialog.Grid()->CellAt(row, 1);
                EXPECT_EQ(cell->measured, 1);
                // The 17 samples fill the strip from the bottom, rows 20 to 4, so rows 0 to 3 have
                // no reading. They still count as measured, which makes them white instead of
                // showing the pale target.
                EXPECT_EQ(cell->status == kCellNoReading, row <= 3) << row;
                if (row <= 3) {
                    EXPECT_EQ(cell->colour, kWhite);
                }
            }
            // The failed row is the missing one nearest to the samples that arrived, and -1 once
            // the strip is whole. Until then the cursor stays on the column and the arrows stay
            // off.
            EXPECT_EQ(dialog.FailedRow(1), 3);
            EXPECT_TRUE(ArrowsOff(dialog));
            return false;
        }
        // The button pressed again reads the same strip, now whole.
        EXPECT_EQ(dialog.FailedRow(1), -1);
        EXPECT_EQ(dialog.CurrentColumn(), 0);
        Press(dialog, Qt::Key_Escape);
        return true;
    });
    EXPECT_EQ(dialog.DoModal(), kDialogCancelled);
    const std::vector<Tone> tones = beeps_.Tones();
    // An assertion, since the two elements are indexed next.
    ASSERT_GE(tones.size(), 2u);
    // The low, long tone reports the short strip, the higher one the repeated strip.
    EXPECT_EQ(tones[0], (Tone{170, 300}));
    EXPECT_EQ(tones[1], (Tone{400, 90}));
}

// The callback is a plain function without captures, so its answer and its call count are kept in
// globals.
int32_t gHostAnswer = 1;
int gHostShown = 0;

void HostCallback(int32_t, MEASURE_ERROR_INFO* record, int32_t* answer) {
    ++gHostShown;
    EXPECT_EQ(record->errorCode, kXcrInstrumentError);
    *answer = gHostAnswer;
}

TEST_F(EyeOneDialog, InstrumentErrorEndsThroughTheHost) {
    ASSERT_TRUE(devices::eyeone_sim::UpdateState({{"keyError", "0"}}));
    gHostShown = 0;
    // The host's answer decides the result: 1 passes the instrument error on, 0 turns it into a
    // cancelled measurement.
    for (const auto& [answer, result] : std::vector<std::pair<int, int>>{{1, kXcrInstrumentError}, {0, kXcrCancelled}}) {
        // Each round loads the library afresh; LoadEyeOneSdk closes the one from the round before.
        ASSERT_EQ(LoadEyeOneSdk(EYEONE_PATH), kSdkLoaded);
        Sheet sheet(1, 2);
        sheet.setup.simulation = false;
        sheet.param.hostCallback = HostCallback;
        gHostAnswer = answer;
        CEyeOneDlg dialog(sheet.setup, nullptr);
        // No driver is needed, as the error ends the dialog by itself.
        EXPECT_EQ(dialog.DoModal(), result);
    }
    EXPECT_EQ(gHostShown, 2);
}

TEST_F(EyeOneDialog, ToleranceFromTheSettings) {
    const auto settingsFolder = root_ / "English";
    std::filesystem::create_directories(settingsFolder / "Settings");
    TheMeasureApp().Settings().SetLanguageFolder(settingsFolder.string());
    struct Case {
        const char* value;
        int32_t checkChart;
        double tolerance;
    };
    // A negative or empty value falls back to the default, 10.0 for a normal sheet and 8.0 when
    // the check chart flag is set. Zero is a valid setting and is kept.
    for (const Case& c : {Case{"2.5", 0, 2.5}, Case{"-1", 0, 10.0}, Case{"-1", 1, 8.0}, Case{"", 0, 10.0},
                          Case{"0", 0, 0.0}}) {
        // Rewritten before each dialog is built, with both keys alike, so a case does not depend
        // on which of them is read.
        std::ofstream(settingsFolder / "Settings" / "Settings.ini")
            << "[Model X]\nCalibRange=" << c.value << "\nConfirmRange=" << c.value << "\n";
        Sheet sheet(1, 2);
        // The printer model selects the section of the settings file.
        std::strcpy(sheet.param.printerModel, "Model X");
        sheet.param.checkChartFlag = c.checkChart;
        CEyeOneDlg dialog(sheet.setup, nullptr);
        EXPECT_DOUBLE_EQ(dialog.Tolerance(), c.tolerance) << c.value;
        // Equal to the target of patch 0, so the colour difference is 0.
        const float exact[3] = {40.0f, 0.0f, 0.0f};
        // Even a perfect reading fails a tolerance of 0, because the difference has to be smaller
        // than the tolerance, not equal to it.
        EXPECT_EQ(dialog.CheckDeltaE(0, exact), c.tolerance == 0.0 ? kCellOutOfTolerance : kCellInTolerance);
    }
}

}  // namespace
