#pragma once
// A main window over a small installation: one model ("ORVEX One") on the test
// engine plug-in, one printer queue, the test measuring plug-in ("Meter"), texts
// that read "T<id>", a test clock, and the boxes answered by the test.

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "app/panels/beep.h"
#include "app/window/calib_app_dlg.h"
#include "discovery_fixture.h"
#include "platform/clock.h"

namespace window_test {

inline constexpr const char* kDriver = "ORVEX One";
inline constexpr const char* kPrinter = "Queue One";

class WindowTest : public ::testing::Test {
protected:
    WindowTest() {
        using testing_support::ProgramFolder;
        machine.AddModel(kDriver, testing_support::ModelIni("EngineOne"));
        engine = &machine.InstallEngine("EngineOne");
        // The driver names the media and allows them on the sheet feeder (1) and the roll (4).
        engine->mediaPerPaperSource = {{1, {15, 25, 11}}, {4, {15}}};
        for (uint16_t media : {15, 25, 11, 12}) engine->itemStrings[{1, media}] = "M" + std::to_string(media);
        engine->itemStrings[{0, 1}] = "Sheet";
        engine->itemStrings[{0, 4}] = "Roll";
        meter = &machine.InstallMeter("Meter.so", "Meter");
        meter->indexes = {"000101", "000102", "000103"};
        machine.LoadModels();
        machine.AddPrinter(kPrinter, kDriver);
        machine.RegisterWithStatusMonitor(kDriver);
        std::string texts = "\n";
        for (int id = 1; id <= 12010; ++id) {
            // Every text the window and its panels use; a format keeps its placeholders.
            if (id == 4000) {
                texts += ProgramFolder::Key(id) + "=T4000 %s %s\n";
            } else if (id == 5000 || id == 5100 || (id >= 7000 && id <= 7008)) {
                texts += ProgramFolder::Key(id) + "=T" + std::to_string(id) + " %s\n";
            } else if (id < 1000 || id % 1000 < 10 || id % 100 < 10) {
                texts += ProgramFolder::Key(id) + "=T" + std::to_string(id) + "\n";
            }
        }
        ProgramFolder::Append(machine.folder.Settings() / "Localize.ini", texts);
    }

    // Makes the window and runs its initialisation; false when it failed.
    bool Open() {
        window = std::make_unique<CCalibAppDlg>(machine.app);
        if (failPanel) window->failPanelForTesting = failPanel;
        return window->OnInitDialog();
    }

    std::vector<QString> BoxTexts() const { return machine.BoxTexts(); }

    platform::TestClock clock;
    platform::ScopedClock clockInstalled{clock};
    testing_support::DiscoveryMachine machine;
    TestEngineState* engine = nullptr;
    TestMeasureState* meter = nullptr;
    std::function<bool(int)> failPanel;
    std::unique_ptr<CCalibAppDlg> window;
};

}  // namespace window_test
