// The printer driver's settings on the bundled installation: after the set-up tool
// has registered the printers, the program's media names, the media each paper
// source accepts and the black-ink answer come from the queue's driver settings
// through the engine plug-in's driver-control object, on a machine-root queue and
// on a queue of a CUPS server, both leading to the simulated printer. The libraries of
// the system folder are the build's, as for the program started from its folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "app/core/calib_app.h"
#include "bundled_installation.h"
#include "bundled_printer.h"
#include "platform/spooler.h"
#include "platform/ui/recording_message_box.h"
#include "private_cupsd.h"
#include "program_fixture.h"

namespace {

namespace spooler = platform::spooler;
using platform::test_support::PrivateCupsd;

const std::filesystem::path& kProgramDir = testing_support::kBundledProgramDir;
using testing_support::RunRegisterPrinters;
constexpr const char* kDriver = "ORVEX Lumino 7100";

// What the program learnt from the driver for one printer.
struct DriverMedia {
    bool bound = false;
    int16_t blackInk = -1;
    std::map<uint16_t, std::optional<std::string>> mediaNames;
    std::map<uint16_t, uint16_t> paperSourceMasks;
    std::map<int16_t, std::optional<std::string>> paperSourceNames;
};

// Binds the printer's engine plug-in as the workflow does and fills the model's
// media information from its driver, in a program started afresh.
DriverMedia LoadDriverMedia(const std::string& printer) {
    DriverMedia seen;
    CCalibApp app{AppEnvironment{.programFolder = kProgramDir}};
    app.languageFolder = (kProgramDir / "Resources" / "English").string();
    if (app.LoadModelTable() != kTrue) return seen;
    const uint16_t model = app.GetModelIndex(kDriver);
    if (app.LoadPrinterEngine(kDriver, printer.c_str(), kTrue) != kTrue) return seen;
    seen.bound = true;
    seen.blackInk = app.GetDriverBlackInk(printer.c_str());
    app.LoadMediaInfo(model, printer.c_str());
    for (const models::MEDIA_INFO& media : app.modelTable().Model(model).media) {
        seen.mediaNames[media.mediaId] = media.name;
        seen.paperSourceMasks[media.mediaId] = media.paperSourceMask;
    }
    for (const models::PAPER_SOURCE_INFO& source : app.modelTable().Model(model).paperSources)
        seen.paperSourceNames[source.id] = source.name;
    app.UnloadPrinterEngine();
    return seen;
}

// The driver's data file (data/Drivers) names the media and lists the media each
// paper source takes; the model INI gives the paper sources in this order: 1 Sheet
// Feeder (bit 0), 2 Manual Feed (bit 1), 4 Roll Paper (bit 2). The program names only
// the media that go with the driver's black ink (SupportBKInk of the model INI, 2 for
// either).
struct ExpectedMedia {
    uint16_t id;
    const char* name;
    int16_t blackInkSupport;
    uint16_t mask;
};
constexpr ExpectedMedia kMedia[] = {
    {15, "Photo Glossy", 1, 0b111},     {25, "Photo Semigloss", 1, 0b111},
    {26, "Photo Luster", 1, 0b111},     {11, "Matte Heavyweight", 0, 0b111},
    {12, "Archival Matte", 0, 0b011},   {39, "Velvet Fine Art", 0, 0b011},
    {13, "Watercolor White", 2, 0b011}, {16, "Proofing Semimatte", 2, 0b111},
    {38, "Cotton Rag", 0, 0b010},
};

void ExpectDriverMedia(const DriverMedia& seen, int16_t blackInk) {
    ASSERT_TRUE(seen.bound);
    EXPECT_EQ(seen.blackInk, blackInk);
    const std::map<int16_t, std::optional<std::string>> sources = {
        {1, "Sheet Feeder"}, {2, "Manual Feed"}, {4, "Roll Paper"}};
    EXPECT_EQ(seen.paperSourceNames, sources);
    ASSERT_EQ(seen.mediaNames.size(), std::size(kMedia));
    for (const ExpectedMedia& media : kMedia) {
        SCOPED_TRACE(media.name);
        EXPECT_EQ(seen.paperSourceMasks.at(media.id), media.mask);
        const bool named = media.blackInkSupport == blackInk || media.blackInkSupport == 2;
        EXPECT_EQ(seen.mediaNames.at(media.id),
                  named ? std::optional<std::string>(media.name) : std::nullopt);
    }
}

struct Backend {
    const char* name;
    bool cups;
};

class BundledDriverSettings : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        ASSERT_TRUE(simulated_.running());
        if (GetParam().cups) {
            if (!PrivateCupsd::Available())
                GTEST_SKIP() << "cupsd is not installed (scripts/setup.sh installs it); CUPS tests skipped";
            cupsd_.emplace();
            ASSERT_TRUE(cupsd_->running()) << cupsd_->ErrorLog();
            ASSERT_EQ(RunRegisterPrinters("--cups"), 0) << cupsd_->ErrorLog();
        } else {
            ASSERT_EQ(RunRegisterPrinters(""), 0);
        }
        platform::ui::ScopedMessageBoxService installed(boxes_);
        CCalibApp app{AppEnvironment{.programFolder = kProgramDir}};
        app.languageFolder = (kProgramDir / "Resources" / "English").string();
        ASSERT_EQ(app.LoadModelTable(), kTrue);
        // Discovery binds every printer's plug-in, whose driver control must open its settings.
        ASSERT_EQ(app.FindPrinters(nullptr), kTrue);
        ASSERT_EQ(app.printerNames.size(), static_cast<size_t>(app.modelCount()));
        EXPECT_TRUE(boxes_.Shown().empty());
        printer_ = GetParam().cups ? register_printers::CupsQueueName(kDriver) : kDriver;
        ASSERT_NE(std::find(app.printerNames.begin(), app.printerNames.end(), printer_), app.printerNames.end());
    }

    // Chooses the queue's black ink as a user would in the driver's settings.
    void ChooseBlackInk(const std::string& choice) {
        if (GetParam().cups) {
            const std::string command =
                "lpadmin -p \"" + printer_ + "\" -o ox-black-ink-default=" + choice + " >/dev/null 2>&1";
            ASSERT_EQ(std::system(command.c_str()), 0);
            return;
        }
        spooler::Printer queue;
        ASSERT_EQ(spooler::OpenPrinter(printer_, queue), spooler::kSuccess);
        spooler::PrinterOptions options;
        ASSERT_EQ(spooler::GetPrinterOptions(queue, options), spooler::kSuccess);
        for (auto& [key, value] : options) {
            if (key == "ox-black-ink") value = choice;
        }
        ASSERT_EQ(spooler::SetPrinterOptions(printer_, options), spooler::kSuccess);
    }

    testing_support::FreshMachineRoot root_;
    const testing_support::BundledPrinter simulated_;
    std::optional<PrivateCupsd> cupsd_;
    platform::ui::RecordingMessageBoxService boxes_;
    std::string printer_;
};

TEST_P(BundledDriverSettings, MediaNamesMasksAndBlackInkComeFromTheDriver) {
    // Registered with the driver's default black ink, photo black (printing code 0B).
    ExpectDriverMedia(LoadDriverMedia(printer_), 1);
    ChooseBlackInk("matte-black");  // printing code 0A
    ExpectDriverMedia(LoadDriverMedia(printer_), 0);
}

INSTANTIATE_TEST_SUITE_P(Queues, BundledDriverSettings,
                         ::testing::Values(Backend{"MachineRoot", false}, Backend{"Cups", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A queue whose driver settings are gone cannot be bound: the driver-control object
// refuses it and the program unloads the plug-in.
TEST(BundledDriverSettingsMissing, AQueueWithoutDriverSettingsIsNotBound) {
    testing_support::FreshMachineRoot root;
    const testing_support::BundledPrinter simulated;
    ASSERT_TRUE(simulated.running());
    ASSERT_EQ(RunRegisterPrinters(""), 0);
    ASSERT_TRUE(LoadDriverMedia(kDriver).bound);
    ASSERT_EQ(spooler::SetPrinterOptions(kDriver, {}), spooler::kSuccess);
    EXPECT_FALSE(LoadDriverMedia(kDriver).bound);
}

}  // namespace
