// The main window: initialisation and its failures, the client area and the
// panels' rectangles, view titles, the focus cycle, the manual, the drying
// countdown, closing and the end of a session.

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QLabel>
#include <QTest>
#include <csignal>
#include <thread>

#include "app/panels/calib_list_ctrl.h"
#include "app/panels/custom_dialog.h"
#include "app/panels/focus_ring.h"
#include "app/panels/footer_dlg.h"
#include "app/panels/list_dlg.h"
#include "app/panels/manage_dlg.h"
#include "app/panels/manual_dlg.h"
#include "app/panels/menu_dlg.h"
#include "app/panels/setting_dlg.h"
#include "app/panels/wizard_view_dlg.h"
#include "app/window/session_end.h"
#include "platform/atomic_file.h"
#include "platform/ui/control_id.h"
#include "window_fixture.h"
#include "workflow/state/data_folders.h"

namespace window_test {
namespace {

using platform::ui::FindControl;

// The expected rectangles tile the client area. Across, 548 + 352 = 900; down, 374 + 275 = 649,
// where the footer begins. The menu panel covers the same 900 x 649 as the list, setting and
// wizard panels together, so visibility decides which of them the operator sees.
TEST_F(WindowTest, OpensOnTheStartMenuWithThePanelsAtTheirRectangles) {
    // The streamed text is evaluated when the assertion fails. It shows the first message box, and
    // the empty() test keeps front() off an empty vector.
    ASSERT_TRUE(Open()) << (BoxTexts().empty() ? QString() : BoxTexts().front()).toStdString();
    EXPECT_TRUE(BoxTexts().empty());
    const QWidget* client = window->findChild<QWidget*>("client");
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->size(), QSize(kClientWidth, kClientHeight));
    EXPECT_EQ(window->menuPanel->geometry(), QRect(0, 0, 900, 649));
    EXPECT_EQ(window->listPanel->geometry(), QRect(0, 0, 548, 374));
    EXPECT_EQ(window->settingPanel->geometry(), QRect(548, 0, 352, 374));
    EXPECT_EQ(window->wizardPanel->geometry(), QRect(0, 374, 900, 275));
    EXPECT_EQ(window->footerPanel->geometry(), QRect(0, 649, 900, 39));
    EXPECT_EQ(window->findChild<QWidget*>("CSettingDlg"), window->settingPanel);
    // A step of -1 stands for the start menu; the wizard's steps count from 0.
    EXPECT_EQ(window->step, -1);
    // isVisibleTo() tells whether the panel would show once the window does, so these checks hold
    // although this test never calls show().
    EXPECT_TRUE(window->menuPanel->isVisibleTo(window.get()));
    EXPECT_TRUE(window->footerPanel->isVisibleTo(window.get()));
    EXPECT_FALSE(window->listPanel->isVisibleTo(window.get()));
    EXPECT_EQ(window->windowTitle(), "Title");
    EXPECT_EQ(machine.app.currentPrinter, kPrinter);
}

TEST_F(WindowTest, WithoutTheFooterText702ShowsAndTheWindowClosesWithoutAsking) {
    // The hook is given a panel's focus number and answers true for the one that must fail. It is
    // set before Open() because the panels are made there.
    failPanel = [](int number) { return number == kFocusFooter; };
    EXPECT_FALSE(Open());
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"T702"});
    EXPECT_EQ(machine.app.initOk, 0);
    // Ending the window now asks nothing.
    window->close();
    // The one box still counted is T702 from the failed opening; a question on closing would have
    // made it 2.
    EXPECT_EQ(BoxTexts().size(), 1u);
}

// The counterpart of the footer's failure: Open() fails and initOk is 0 here too, but no box is
// shown.
TEST_F(WindowTest, AnotherPanelThatCannotBeMadeClosesWithoutAMessage) {
    failPanel = [](int number) { return number == kFocusList; };
    EXPECT_FALSE(Open());
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(machine.app.initOk, 0);
}

TEST_F(WindowTest, ClosingAsks900AndCancelKeepsTheWindow) {
    ASSERT_TRUE(Open());
    window->show();
    // The answer is laid ready before close(), because the box opens and is answered inside that
    // call. Cancel makes close() return false.
    machine.boxes.Answer(platform::ui::IDCANCEL);
    EXPECT_FALSE(window->close());
    ASSERT_EQ(BoxTexts(), std::vector<QString>{"T900"});
    EXPECT_EQ(machine.boxes.Shown().front().flags,
              platform::ui::MB_OKCANCEL | platform::ui::MB_ICONINFORMATION);
    // Esc asks the same; Enter never closes: it presses the start menu's button.
    machine.boxes.Answer(platform::ui::IDCANCEL);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // Step is still -1 after Esc, so the Return that follows acts on the start menu.
    EXPECT_EQ(window->step, -1);
    QTest::keyClick(window.get(), Qt::Key_Return);
    // One box came from close() and one from Esc. Return added none.
    EXPECT_EQ(BoxTexts().size(), 2u);
    EXPECT_TRUE(window->isVisible());
    machine.boxes.Clear();
    EXPECT_TRUE(window->isVisible());
    // Return pressed the start menu's button, which led to the wizard's first step.
    EXPECT_EQ(window->step, 0);

    machine.boxes.Answer(platform::ui::IDOK);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

// A title is built from up to three parts: the base title, " - " with the view's text, and the
// mode label in brackets. The start menu has no view text, so going back to it leaves "Title (Mode
// C)".
TEST_F(WindowTest, ViewTitlesCarryTheViewTextAndTheModeLabel) {
    machine.app.operationModeLabel = "Mode C";
    ASSERT_TRUE(Open());
    EXPECT_EQ(window->windowTitle(), "Title (Mode C)");
    QTest::mouseClick(FindControl(window->menuPanel, CMenuDlg::kCalibNewId), Qt::LeftButton);
    EXPECT_EQ(window->step, 0);
    EXPECT_EQ(window->windowTitle(), "Title - T46 (Mode C)");
    QTest::mouseClick(FindControl(window->footerPanel, CFooterDlg::kMenuId), Qt::LeftButton);
    EXPECT_EQ(window->windowTitle(), "Title (Mode C)");
}

TEST_F(WindowTest, ManualManagementAndCentreViewsShowTheirPanels) {
    ASSERT_TRUE(Open());
    // Collects the numbers of the visible panels in ascending order, so the expected lists below
    // must be written in that order too. PanelOf() can give null, hence the test before the panel
    // is used.
    const auto visible = [this] {
        std::vector<int> shown;
        for (int n = kFocusMenu; n <= kFocusCenter; ++n) {
            const QWidget* panel = window->PanelOf(n);
            if (panel != nullptr && panel->isVisibleTo(window.get())) shown.push_back(n);
        }
        return shown;
    };
    // The message answers with the number of the view it has switched to.
    EXPECT_EQ(window->OnPanelMessage(WM_SHOW_MANUAL_VIEW, 0, -1), kViewManual);
    EXPECT_EQ(visible(),
              (std::vector<int>{kFocusList, kFocusSetting, kFocusFooter, kFocusManual, kFocusFileInfo}));
    EXPECT_EQ(window->windowTitle(), "Title - T47");
    EXPECT_EQ(window->OnPanelMessage(WM_SHOW_MANAGE_VIEW, SignedParam(-1), 0), kViewManage);
    EXPECT_EQ(visible(), (std::vector<int>{kFocusList, kFocusFooter, kFocusManage, kFocusFileInfo}));
    EXPECT_EQ(window->OnPanelMessage(WM_OPEN_CENTER, 0, 0), kViewCenter);
    EXPECT_EQ(visible(), (std::vector<int>{kFocusFooter, kFocusCenter}));
    // Leaving the centre view keeps its model for the next time.
    window->OnPanelMessage(WM_SHOW_MENU_VIEW, 0, 0);
    // The centre panel itself is gone after leaving the view; its choice survives in envSet.
    EXPECT_EQ(window->centerDialog, nullptr);
    EXPECT_STREQ(window->envSet.centerChoice, kDriver);
}

// The focus number of the panel that holds the keyboard focus; -1 for none.
int FocusedPanel(const CCalibAppDlg& window) {
    // This is null when no widget of the program has the focus, and the function then falls
    // through to -1. Focus on the window itself also gives -1, as the window lies inside none of
    // its panels.
    const QWidget* focus = QApplication::focusWidget();
    for (int n = kFocusMenu; n <= kFocusCenter; ++n) {
        const QWidget* panel = window.PanelOf(n);
        if (panel != nullptr && focus != nullptr && panel->isAncestorOf(focus)) return n;
    }
    return -1;
}

TEST_F(WindowTest, FocusCycleOfEachView) {
    ASSERT_TRUE(Open());
    window->show();
    window->activateWindow();
    // Qt reports a focus widget only while one of the program's windows is active, so without this
    // each case could read -1.
    QApplication::setActiveWindow(window.get());
    // Rings: start menu 0, 4; wizard 1, 2, 3, 4; manual 1, 2, 5, 4; management
    // 1, 6, 4; centre 8, 4. Panels hidden in the wizard's view are passed by.
    // Views 9 to 11 are tried over the wizard's panels (a new calibration, whose
    // Next button is on).
    struct Case {
        // The view to try: -1 opens the start menu, and other values are written to step over the
        // wizard's panels.
        int view;
        // The focus number of the panel that hands the focus on.
        int sender;
        bool forward;
        int expected;  // -1: the focus stays where it was
    };
    // Example with view 10, ring 1, 6, 4: from 1 forward the next is 6, but the management panel
    // is hidden here, so the focus lands on 4. From 2, which is not in that ring, nothing moves.
    // In view 11, ring 8, 4, going on from 4 finds only the hidden 8, so the focus stays.
    const Case cases[] = {
        {-1, 0, true, 4},
        {-1, 4, true, 0},
        {-1, 4, false, 0},
        {-1, 1, true, -1},
        {0, 1, true, 2},
        {0, 2, true, 3},
        {0, 3, true, 4},
        {0, 4, true, 1},
        {0, 1, false, 4},
        {0, 4, false, 3},
        {5, 2, true, 3},
        {9, 2, true, 4},
        {9, 4, true, 1},
        {9, 1, false, 4},
        {10, 1, true, 4},
        {10, 4, true, 1},
        {10, 2, true, -1},
        {11, 8, true, 4},
        {11, 4, true, -1},
        {11, 1, true, -1},
        // The information panel hands on to the footer, or back to the management panel.
        {-1, 7, true, 4},
        {0, 7, true, 4},
        {10, 7, true, 4},
        {10, 7, false, -1},
    };
    for (const Case& c : cases) {
        if (c.view == -1) {
            window->ShowMenuView();
        } else {
            window->ShowWizardView(0, 0);
            // Only the number is changed, not the panels: the ring of the given view is then
            // walked while the wizard's panels are the ones showing.
            window->step = static_cast<int16_t>(c.view);
        }
        // The focus is parked on the window itself, outside the panels. A message that moves
        // nothing then reads as -1, and the panel reached in the case before cannot pass for a
        // result.
        window->setFocus(Qt::OtherFocusReason);
        window->OnPanelMessage(WM_PANEL_FOCUS, static_cast<uintptr_t>(c.sender), c.forward ? 1 : 0);
        EXPECT_EQ(FocusedPanel(*window), c.expected)
            << "view " << c.view << " from " << c.sender << (c.forward ? " forward" : " backward");
    }
}

// As the program starts it: opened, then shown. Return on what has the focus starts the start
// menu's first task, and Return again does not close the program.
TEST_F(WindowTest, ReturnAtStartBeginsTheFirstTaskAndKeepsTheProgramOpen) {
    ASSERT_TRUE(Open());
    window->show();
    QApplication::setActiveWindow(window.get());
    // Lets the pending show and activation events run, so that the focus has settled before it is
    // read.
    QCoreApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(platform::ui::ControlId(QApplication::focusWidget()), CMenuDlg::kCalibNewId);
    for (int press = 0; press < 2; ++press) {
        // The focus widget is looked up afresh for each press, since the first Return leaves the
        // start menu and the second must go to whatever has the focus then.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0].toStdString();
    // The second Return may move the wizard on, so the test accepts a range: any wizard step, but
    // not the start menu's -1.
    EXPECT_GE(window->step, 0);
    EXPECT_LE(window->step, kViewLastWizardStep);
    // Back on the start menu, the focus is on the button of the task that ran.
    window->OnPanelMessage(WM_SHOW_MENU_VIEW, 0, 0);
    EXPECT_EQ(platform::ui::ControlId(QApplication::focusWidget()), CMenuDlg::kCalibNewId);
}

TEST_F(WindowTest, ManualAndHelpOpenTheManualPage) {
    using testing_support::ProgramFolder;
    // The page key is made of the message's two parameters, two digits each: 2 and 0 ask for
    // MANUAL_0200. Help leads to MANUAL_0000, the index.
    ProgramFolder::Write(machine.folder.Resources() / "Manual.ini",
                         "MANUAL_0200=calibration.pdf\nMANUAL_0000=index.pdf\n");
    for (const char* name : {"calibration.pdf", "index.pdf"})
        ProgramFolder::Write(machine.folder.Language() / "Manual" / name, "pdf");
    std::vector<std::string> opened;
    SetDocumentOpenerForTesting([&](const std::string& path) { opened.push_back(path); });
    ASSERT_TRUE(Open());
    window->OnCommand(kCommandHelp);
    window->OnPanelMessage(WM_OPEN_MANUAL, 2, 0);
    window->OnPanelMessage(WM_OPEN_MANUAL, 9, 9);  // no such page: nothing opens
    // The opener refers to the local vector, so it is taken back before that vector goes out of
    // scope.
    SetDocumentOpenerForTesting(nullptr);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0].find("index.pdf"), std::string::npos);
    EXPECT_NE(opened[1].find("calibration.pdf"), std::string::npos);
}

TEST_F(WindowTest, TheDryingCountdownRunsOnTheClock) {
    ASSERT_TRUE(Open());
    QTest::mouseClick(FindControl(window->menuPanel, CMenuDlg::kCalibExistingId), Qt::LeftButton);
    // An entry printed now, in the list as drying.
    auto entry = std::make_unique<LIST_DATA>();
    entry->info.state = 0;
    const platform::LocalTime now = clock.Local();
    // Printed at the clock's present minute and second, the entry has its full 30 minutes of
    // drying ahead.
    entry->info.printDate = {now.year, now.month, now.day, now.hour, now.minute, now.second};
    window->entries.push_back(std::move(entry));
    // The entry is taken from the window's list, because the local pointer is empty after the
    // move.
    window->listPanel->InsertEntry(*window->entries[0], 0);
    // The timer's handler is called directly, so the test controls both the tick and the clock and
    // never waits in real time.
    window->OnTimer(kDryingTimerId);
    const auto* list = window->listPanel->GetListCtrl();
    EXPECT_EQ(list->CellText(0, 3), " 30 T69");  // the minutes and their unit
    // 29 of the 30 minutes pass, which leaves 1. The number is padded to three places, so the text
    // has two leading blanks where 30 had one.
    clock.Advance(29 * 60 * 1000);
    window->OnTimer(kDryingTimerId);
    EXPECT_EQ(list->CellText(0, 3), "  1 T69");
    clock.Advance(60 * 1000);
    window->OnTimer(kDryingTimerId);
    // At 30 minutes in all, the tick itself turns the state from 0 to 1, and the cell changes to
    // image 1.
    EXPECT_EQ(window->entries[0]->info.state, 1);
    EXPECT_EQ(list->CellImage(0, 3), 1);
}

TEST_F(WindowTest, PrinterInformationReadsTheSerialAgainAndTheManagementPanelShowsIt) {
    ASSERT_TRUE(Open());
    window->OnPanelMessage(WM_SHOW_MANAGE_VIEW, SignedParam(-1), 0);
    // The serial changes after the management view is open, so the new value can reach the panel
    // only by reading the printer again.
    engine->serialNumber = "XYZ9876543";
    QTest::mouseClick(FindControl(window->managePanel, CManageDlg::kPrinterInfoId), Qt::LeftButton);
    EXPECT_EQ(machine.app.currentSerial, "XYZ9876543");
    EXPECT_EQ(qobject_cast<QLabel*>(FindControl(window->managePanel, CManageDlg::kSerialValueId))->text(),
              "XYZ9876543");
    // A printer that does not answer: the message answers 0.
    engine->serialReadable = 0;
    EXPECT_EQ(window->OnPanelMessage(WM_REIDENTIFY_PRINTER, 0, 0), 0);
}

TEST_F(WindowTest, InTheManualViewADriedEntryCanBeMeasured) {
    ASSERT_TRUE(Open());
    window->OnPanelMessage(WM_SHOW_MANUAL_VIEW, 0, -1);
    auto entry = std::make_unique<LIST_DATA>();
    entry->info.state = 0;
    const platform::LocalTime now = clock.Local();
    entry->info.printDate = {now.year, now.month, now.day, now.hour, now.minute, now.second};
    window->entries.push_back(std::move(entry));
    window->listPanel->InsertEntry(*window->entries[0], 0);
    window->listPanel->SelectEntry(0);
    // Selecting the entry in the list passes its state to the manual panel, which keeps the
    // measure button off while that state is 0.
    EXPECT_EQ(window->manualPanel->entryState, 0);
    EXPECT_FALSE(window->manualPanel->measureButton->isEnabled());
    // Asked all the same, the window leaves the drying chart alone.
    EXPECT_EQ(window->OnManualMeasure(), window->entries[0].get());
    EXPECT_EQ(window->entries[0]->info.state, 0);
    EXPECT_TRUE(BoxTexts().empty());
    clock.Advance(30 * 60 * 1000);
    // The tick must also refresh the manual panel: the entry is not selected again, yet its state
    // and button have to follow.
    window->OnTimer(kDryingTimerId);
    EXPECT_EQ(window->manualPanel->entryState, 1);
    EXPECT_TRUE(window->manualPanel->measureButton->isEnabled());
}

}  // namespace
}  // namespace window_test

namespace window_test {
namespace {

// Reads back the environment file that the window saved. The size check inside is a test of its
// own, so callers may use this just to prove that a complete file was written.
workflow::ENV_SET StoredEnvironment(const CCalibApp& app) {
    std::string common;
    app.GetCommonDataDir(common);
    std::vector<uint8_t> bytes;
    platform::ReadWholeFile(workflow::EnvSetPath(workflow::DataRootOf(common)), bytes);
    EXPECT_EQ(bytes.size(), workflow::kEnvSetSize);
    // The size is tested again because EXPECT_EQ does not stop the function, and decoding a
    // shorter buffer would read past its end. ASSERT_EQ cannot be used in a function that returns
    // a value.
    if (bytes.size() != workflow::kEnvSetSize) return {};
    return workflow::DecodeEnvSet(bytes.data());
}

TEST_F(WindowTest, EndingTheWindowRemembersTheWizardsSelections) {
    ASSERT_TRUE(Open());
    window->ShowWizardView(0, 0);
    window->ShowMenuView();
    // Destroying the window is what this test means by ending it, so the stored file is read after
    // this line.
    window.reset();
    const workflow::ENV_SET stored = StoredEnvironment(machine.app);
    EXPECT_STREQ(stored.calibrationWizard.selection.printerName, kPrinter);
    EXPECT_STREQ(stored.calibrationWizard.selection.deviceName, "Meter");
    EXPECT_GT(stored.calibrationWizard.selection.calibIndexId, 0);
}

TEST_F(WindowTest, EndOfSessionWaitsWhileAFileIsWrittenThenSaves) {
    ASSERT_TRUE(Open());
    window->fileWriting = 1;
    // Taken before the thread starts, so that the writer and the final sum measure from the same
    // tick.
    const uint32_t before = clock.TickCount();
    // The writer holds fileWriting at 1 until the clock has moved, which makes the window's wait
    // loop run at least once.
    std::thread writer([this, before] {
        // The writer finishes once the window has waited at least once.
        while (clock.TickCount() == before) std::this_thread::yield();
        window->fileWriting = 0;
    });
    window->OnEndSession();
    writer.join();
    const uint32_t waited = clock.TickCount() - before;
    EXPECT_GE(waited, 2000u);
    // The window waits in steps of 2000 ms. The writer may be scheduled late and let several steps
    // pass, say three for 6000, so the test asks for a multiple and not for one exact figure.
    EXPECT_EQ(waited % 2000u, 0u);
    StoredEnvironment(machine.app);
}

TEST_F(WindowTest, TerminationSignalSavesAndClosesWithoutAsking) {
    ASSERT_TRUE(Open());
    // The handlers must be in place before the signal is raised, as the default action of SIGTERM
    // would end the test program.
    InstallSessionEndHandlers(*window);
    window->show();
    ::raise(SIGTERM);
    // Waiting runs the event loop, in which the close can be carried out, for at most 5 seconds.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isVisible(); }, 5000));
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(machine.app.initOk, 0);
    StoredEnvironment(machine.app);
    // Without the window the signal ends the program again.
    window.reset();
    // With a null new action, sigaction() only reports the handler now set and changes nothing.
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace window_test
