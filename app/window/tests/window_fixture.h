#pragma once
// A main window over a small installation: one model ("ORVEX One") on the test
// engine plug-in, one printer queue, the test measuring plug-in ("Meter"), texts
// that read "T<id>", a test clock, and the boxes answered by the test.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>

#include "app/panels/beep.h"
#include "app/window/calib_app_dlg.h"
#include "discovery_fixture.h"
#include "platform/clock.h"

namespace window_test {

inline constexpr const char* kDriver = "ORVEX One";
inline constexpr const char* kPrinter = "Queue One";

// A host for a panel on its own: records the messages the panel sends and
// answers them from a table (0 when not listed).
class RecordingHost : public QWidget, public PanelHost {
public:
    struct Message {
        unsigned message;
        intptr_t wParam;
        intptr_t lParam;
        bool operator==(const Message&) const = default;
    };
    intptr_t OnPanelMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override {
        messages.push_back({message, static_cast<intptr_t>(wParam), lParam});
        const auto answer = answers.find(message);
        return answer != answers.end() ? answer->second : 0;
    }
    // The messages of one kind or another, in order.
    std::vector<Message> Of(std::initializer_list<unsigned> kinds) const {
        std::vector<Message> out;
        for (const Message& m : messages)
            if (std::find(kinds.begin(), kinds.end(), m.message) != kinds.end()) out.push_back(m);
        return out;
    }
    std::vector<Message> messages;
    std::map<unsigned, intptr_t> answers;
};

// Runs answer on the modal dialog of type T once it is up (looked for whenever the
// event loop is idle, at most a few hundred times).
template <typename T>
void AnswerModal(std::function<void(T&)> answer, int tries = 500) {
    QTimer::singleShot(10, [answer, tries] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            answer(*dialog);
        } else if (tries > 0) {
            AnswerModal<T>(answer, tries - 1);
        }
    });
}

// The model INI of the fixture; tests may change it before the window opens.
inline std::string FixtureModelIni(int bkInkChange = 0) {
    return testing_support::ModelIni("EngineOne", bkInkChange) +
           "[Environment]\nTemparature1=15,30\nTemparature2=10,35\n";
}

class WindowTest : public ::testing::Test {
protected:
    explicit WindowTest(const std::string& modelIni = FixtureModelIni()) {
        using testing_support::ProgramFolder;
        machine.AddModel(kDriver, modelIni);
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
            } else if (id == 5000 || id == 5100 || id == 7000 || id == 7001 || id == 7002 || id == 7006) {
                texts += ProgramFolder::Key(id) + "=T" + std::to_string(id) + " %s\n";
            } else if (id < 1000 || id % 1000 < 10 || id % 100 < 10) {
                texts += ProgramFolder::Key(id) + "=T" + std::to_string(id) + "\n";
            }
        }
        texts += ProgramFolder::Key(30001) + "=Fine\n" + ProgramFolder::Key(30002) + "=Photo\n";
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
