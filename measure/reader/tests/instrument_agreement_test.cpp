// One printed sheet on the simulated printer, measured through the plug-ins'
// entry points with the hand-held instrument, the scanning table and the chart
// reader: each finds every patch where the chart put it, so the three give the
// same CIELAB per patch. With the instrument unplugged each says so before it asks
// the operator for anything.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "bundled_block.h"
#include "devices/eyeone_sim/state.h"
#include "devices/instruments/ideal_sheet.h"
#include "devices/instruments/virtual_operator.h"
#include "platform/module.h"
#include "platform/ui/control_id.h"
#include "platform/ui/recording_message_box.h"
#include "temp_machine_root.h"

namespace {

namespace fs = std::filesystem;
using XcrEntry = void (*)(uint32_t, XCR_PARAM*, int32_t*);

// The readings of the same sheet differ only by where each instrument's aperture
// lies inside a patch of one ink coverage, and by the single-precision samples.
constexpr double kSameColour = 0.01;

// Opens the plug-in, makes its chart and measures through its entry point; the
// measurement's result comes back in *measureResult.
std::vector<double> MeasureThroughEntry(const char* plugIn, int32_t* measureResult) {
    platform::Module library;
    EXPECT_TRUE(library.Load(fs::path(MEASURE_PLUGIN_DIR) / plugIn));
    const auto entry = library.Function<XcrEntry>("XCREntry");
    EXPECT_NE(entry, nullptr);
    if (entry == nullptr) return {};
    BundledBlock block;
    int32_t result = -99;
    entry(1, &block.param, &result);
    EXPECT_EQ(result, 0) << plugIn;
    entry(2, &block.param, &result);
    EXPECT_EQ(result, 0) << plugIn;
    block.AllocateArrays();
    entry(3, &block.param, measureResult);
    entry(5, &block.param, &result);
    return block.measured;
}

class InstrumentAgreement : public platform::test_support::TempMachineRootTest {
protected:
    void SetUp() override {
        BundledBlock block;
        const devices::instruments::OperatorChart chart{MEASURE_PLUGIN_DIR, block.param.printerModel, "001521", 1,
                                                        "001521", "0000000000"};
        devices::instruments::VirtualOperator person;
        ASSERT_EQ(person.Load(chart), 0);
        const fs::path printer = root_ / "devices" / "printer-sim";
        ASSERT_TRUE(devices::instruments::LayIdealSheet(person, 3.0, printer));
        ASSERT_TRUE(devices::eyeone_sim::UpdateState({{"printerState", printer.string()},
                                                      {"moduleFolder", MEASURE_PLUGIN_DIR},
                                                      {"printerModel", block.param.printerModel},
                                                      {"calibIndex", "001521"},
                                                      {"chartIdFlag", "1"},
                                                      {"pressAfterMs", "1"},
                                                      {"insertAfterMs", "1"}}));
        // Finish the hand-held's strips and accept every result dialog.
        QObject::connect(&presser_, &QTimer::timeout, [] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr) return;
            for (int id : {26043, 26003}) {
                auto* button = qobject_cast<QPushButton*>(platform::ui::FindControl(dialog, id));
                if (button != nullptr && button->isEnabled() && button->isVisible()) button->click();
            }
        });
        presser_.start(5);
    }

    // The measured values of the chart's patches through the plug-in's entry point.
    std::vector<double> Measure(const char* plugIn) {
        int32_t result = -99;
        std::vector<double> measured = MeasureThroughEntry(plugIn, &result);
        EXPECT_EQ(result, 0) << plugIn;
        return measured;
    }

    platform::ui::RecordingMessageBoxService boxes_;
    platform::ui::ScopedMessageBoxService boxService_{boxes_};
    QTimer presser_;
};

TEST_F(InstrumentAgreement, TheThreeInstrumentsReadTheSameColours) {
    const std::vector<double> handHeld = Measure("OXTRi1.so");
    const std::vector<double> table = Measure("OXTRi1iO.so");
    const std::vector<double> reader = Measure("OXTRi1iSis.so");
    ASSERT_FALSE(handHeld.empty());
    ASSERT_EQ(table.size(), handHeld.size());
    ASSERT_EQ(reader.size(), handHeld.size());
    // The sheet's patches differ from each other: these are readings of it.
    std::set<double> lightness;
    for (size_t p = 0; p < handHeld.size(); p += 3) lightness.insert(handHeld[p]);
    EXPECT_GT(lightness.size(), handHeld.size() / 6);
    for (size_t p = 0; p < handHeld.size() / 3; ++p) {
        const double* h = &handHeld[p * 3];
        const auto deltaE = [h](const double* other) {
            return std::sqrt((h[0] - other[0]) * (h[0] - other[0]) + (h[1] - other[1]) * (h[1] - other[1]) +
                             (h[2] - other[2]) * (h[2] - other[2]));
        };
        EXPECT_LE(deltaE(&table[p * 3]), kSameColour) << "patch " << p;
        EXPECT_LE(deltaE(&reader[p * 3]), kSameColour) << "patch " << p;
        EXPECT_NE(h[0], -7.0) << "patch " << p;
    }
}

class UnpluggedInstrument : public platform::test_support::TempMachineRootTest {
protected:
    platform::ui::RecordingMessageBoxService boxes_;
    platform::ui::ScopedMessageBoxService boxService_{boxes_};
};

TEST_F(UnpluggedInstrument, IsReportedNotConnectedBeforeAnyPrompt) {
    constexpr int32_t kNotConnected = -13;
    struct Case {
        const char* plugIn;
        const char* unplugKey;
    };
    for (const Case& c : {Case{"OXTRi1.so", "connected"}, Case{"OXTRi1iO.so", "connected"},
                          Case{"OXTRi1iO.so", "tableConnected"}, Case{"OXTRi1iSis.so", "readerConnected"}}) {
        SCOPED_TRACE(std::string(c.plugIn) + " " + c.unplugKey);
        ASSERT_TRUE(devices::eyeone_sim::WriteState({}));
        ASSERT_TRUE(devices::eyeone_sim::UpdateState({{c.unplugKey, "0"}}));
        boxes_.Clear();
        int32_t result = 0;
        MeasureThroughEntry(c.plugIn, &result);
        EXPECT_EQ(result, kNotConnected);
        EXPECT_TRUE(boxes_.Shown().empty()) << boxes_.Shown().front().text.toStdString();
    }
}

}  // namespace
