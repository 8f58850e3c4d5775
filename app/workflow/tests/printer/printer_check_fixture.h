/*
 * Builds a small installation in which the printer checks run against a scripted engine. A test
 * puts the engine's results into the state behind `engine` and queues the operator's answers in
 * `boxes`; the checks reach that engine through the application object. What comes out is read
 * from the recorded boxes, the engine's call log and the counters of the recording window. The
 * constructor writes the INI files before it loads the model table and binds the engine last; the
 * destructor lets go of the engine before it unloads the library.
 */
#pragma once
// A program folder with one model ("ORVEX Test", Code 625), its printer on the
// spooler, the test engine plug-in bound online, a test clock, and the boxes
// answered by the test.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/core/calib_app.h"
#include "common/prn_engine.h"
#include "platform/clock.h"
#include "platform/spooler.h"
#include "platform/ui/recording_message_box.h"
#include "program_fixture.h"
#include "test_engine_control.h"
#include "workflow/printer/printer_checks.h"
#include "workflow/state/data_folders.h"

namespace printer_test {

inline constexpr const char* kDriver = "ORVEX Test";
inline constexpr const char* kPrinter = "Test Queue";
// These two must agree with PaperOutMsg and AutoCLErrMsg in the model INI written by the
// constructor.
inline constexpr int kPaperOutText = 741;
inline constexpr int kAutoClErrorText = 742;

// Turns each callback into a counter or list entry. Nothing resets them during a test, so
// expectations after several commands are running totals.
class RecordingWindow : public workflow::PrinterCheckWindow {
public:
    QWidget* Owner() override { return nullptr; }
    int16_t WantedBlackInk() override { return wantedBlackInk; }
    void TakeNewSerial(bool otherPrinter) override { newSerials.push_back(otherPrinter); }
    void FocusManagePanel() override { ++focusManage; }
    void ShowPrinterInfo() override { ++printerInfo; }
    void ClosePrinterGone() override { ++closed; }

    int16_t wantedBlackInk = 0;
    std::vector<bool> newSerials;
    int focusManage = 0;
    int printerInfo = 0;
    int closed = 0;
};

class PrinterCheckTest : public ::testing::Test {
protected:
    explicit PrinterCheckTest(int bkInkChange = 0) {
        using testing_support::ProgramFolder;
        ProgramFolder::Write(folder.Resources() / "Printer.ini", std::string("PRINTER_NUM=1\nPRINTER1=") + kDriver);
        ProgramFolder::Write(folder.Resources() / (std::string(kDriver) + ".ini"),
                             "[Information]\nCode=625\n[Ink]\nHeadCL=30,40\nAutoCL=10,20\n[Function]\nBkInkChange=" +
                                 std::to_string(bkInkChange) + "\nPaperOutMsg=741\nAutoCLErrMsg=742\n");
        // Each listed id gets the text "T" plus its number, so 705 reads "T705" and matches
        // T(705). A test that expects a further text needs its id added here.
        std::string texts;
        for (int id : {41, 42, 503, 504, 705, 706, 707, 716, 728, 731, 732, 738, 741, 742, 807, 903, 904,
                       4007, 4008})
            texts += ProgramFolder::Key(id) + "=T" + std::to_string(id) + "\n";
        ProgramFolder::Append(folder.Settings() / "Localize.ini", texts);
        app.languageFolder = folder.Language().string();
        app.title = "Title";
        app.CreateBaseFont({});
        // The INI files have to be on disk by now. The table holds the one model, which is why its
        // index is 0.
        app.LoadModelTable();
        app.currentModel = 0;
        app.currentDriver = kDriver;
        app.currentPrinter = kPrinter;
        platform::spooler::AddPrinter({kPrinter, kDriver, "folder:/dev/null"});
        std::string commonData;
        app.GetCommonDataDir(commonData);
        workflow::MakeDataRoot(commonData);

        library_ = dlopen(TEST_ENGINE_PATH, RTLD_NOW | RTLD_LOCAL);
        auto getEngine = reinterpret_cast<int32_t (*)(CXbapiCntrl**)>(dlsym(library_, "GetXbapiCntrl"));
        // Both entry points come from the same loaded library, so this state belongs to the very
        // engine the application is given on the next line.
        engine = &*reinterpret_cast<TestEngineControlFn>(dlsym(library_, "TestEngineControl"))();
        getEngine(&app.engineControl);
        app.engineControl->Initialize(kDriver, kPrinter, 0, 0);
    }
    ~PrinterCheckTest() override {
        // The checks hold on to the application, so they go first. The engine pointer is cleared
        // before the library is unloaded because `app` is destroyed only after this body and must
        // not find a pointer into unloaded code.
        checks.reset();
        app.engineControl = nullptr;
        dlclose(library_);
    }

    // Texts of the boxes shown so far.
    std::vector<std::string> Shown() const {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Shown()) texts.push_back(box.text.toStdString());
        return texts;
    }
    static std::string T(int id) { return "T" + std::to_string(id); }
    int Count(const char* call) const {
        int n = 0;
        // A comparison adds 1 for each exact match of the full call name, over the log since it
        // was last cleared.
        for (const std::string& c : engine->calls) n += c == call;
        return n;
    }

    // Members are built in this order and destroyed in reverse: `app` needs the folder's path,
    // each scoped installer needs the object declared before it, and `checks` needs `app` and
    // `window`.
    platform::test_support::FreshMachineRoot root;
    testing_support::ProgramFolder folder;
    CCalibApp app{AppEnvironment{.programFolder = folder.path()}};
    platform::ui::RecordingMessageBoxService boxes;
    platform::ui::ScopedMessageBoxService installedBoxes{boxes};
    platform::TestClock clock;
    platform::ScopedClock installedClock{clock};
    RecordingWindow window;
    TestEngineState* engine = nullptr;
    std::unique_ptr<workflow::CPrinterChecks> checks = std::make_unique<workflow::CPrinterChecks>(app, window);

private:
    void* library_ = nullptr;
};

}  // namespace printer_test
