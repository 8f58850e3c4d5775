/*
 * Builds a ManageContext on which list commands can run without a window. ManageTest owns the
 * environment, user interface, entries and panel, and the context points to them, so the fixture
 * must outlive each use of the context or of a copy. AddCalibrated writes a calibration file and
 * appends its entry to the entries that the panel reads by reference. A test then sets the panel's
 * selection, runs a command and compares the recorded calls.
 */
#pragma once
// Fixtures of the list-management tests: a fresh machine root (registry store and
// data folders), a list panel that records what it was told, the shipped model
// table and calibrated entry files of the current printer.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "common/strings.h"
#include "models/model_table.h"
#include "platform/machine_root.h"
#include "road_test_support.h"
#include "scoped_env.h"
#include "workflow/host/list_panel.h"
#include "workflow/manage/calib_entries.h"
#include "workflow/manage/manage_context.h"
#include "workflow/state/env_set.h"
#include "workflow_test_support.h"

namespace workflow::test {

// Keeps a selection and a log but no rows of its own: a row id is used as an index into the
// entries. Tests compare whole logs, so a changed text or an extra line breaks them.
class RecordingListPanel : public ListPanel {
public:
    // Stores a reference, so the entries must outlive the panel and later additions are visible to
    // it.
    explicit RecordingListPanel(const CalibEntries& entries) : entries_(entries) {}

    void AddNewRow() override { calls.push_back("new row"); }
    void InsertEntry(const LIST_DATA& entry, int32_t id) override {
        calls.push_back("insert " + std::to_string(id) + " " + entry.path);
    }
    void DeleteAllRows() override {
        calls.push_back("delete all");
        // No row is left to be selected.
        selected = kNoEntry;
    }
    void DeleteSelectedEntry() override {
        calls.push_back("delete " + std::to_string(selected));
        // Compares with the entries as they are now. If the last of three was selected and has
        // already left the list, 2 >= 2 clears the selection; after row 0 is deleted, 0 stays and
        // means the entry that moved up. A negative selection turns into a huge number in the cast
        // and ends as kNoEntry.
        if (static_cast<size_t>(selected) >= entries_.size()) selected = kNoEntry;
    }
    // Not logged, so a command may select a row without a trace in calls.
    void SelectEntry(int32_t id) override { selected = id; }
    int32_t GetSelectedEntry() const override { return selected; }
    void GetSelectedMarks(int16_t& state, int32_t& applied) const override {
        // These values stand when the selection is negative or past the end.
        state = kNoEntry;
        applied = 0;
        if (selected < 0 || static_cast<size_t>(selected) >= entries_.size()) return;
        state = entries_[static_cast<size_t>(selected)]->info.state;
        applied = entries_[static_cast<size_t>(selected)]->info.applied;
    }
    void SetEntryState(int32_t id, int16_t state, const std::string& text) override {
        calls.push_back("state " + std::to_string(id) + " " + std::to_string(state) + " '" + text + "'");
    }
    void SetEntryComment(int32_t id, const std::string& comment) override {
        calls.push_back("comment " + std::to_string(id) + " " + comment);
    }
    void SetAppliedMark(int32_t id, int32_t applied) override {
        calls.push_back("applied " + std::to_string(id) + " " + std::to_string(applied));
    }
    // Logs just whether an entry was given; null means that no entry is described.
    void ShowEntryInfo(const LIST_DATA* entry) override { calls.push_back(entry ? "info" : "info none"); }
    void ShowSelectionResult(int16_t state, int32_t applied) override {
        calls.push_back("result " + std::to_string(state) + " " + std::to_string(applied));
    }

    std::vector<std::string> calls;
    int32_t selected = kNoEntry;

private:
    const CalibEntries& entries_;
};

inline constexpr const char* kSerial = "A1B2C3D4E5";

// The shipped model with the current printer's entries; its calibration index
// 1521 is also applied under 1511, and the test may map more ids there.
class ManageTest : public ::testing::Test {
protected:
    // The context receives addresses of members, so it is filled in the body, after they have been
    // constructed.
    ManageTest()
        : machine_(platform::kMachineRootVariable, (root_.path() / "machine").string()),
          zone_("UTC0"),
          list_(entries_) {
        models_.emplace(SHIPPED_RESOURCES_DIR, [](int32_t id) { return "T" + std::to_string(id); });
        // The ASSERT macros return from the function and cannot be used in a constructor, so a
        // failed load throws to stop the test.
        if (models_->LoadModelTable() != kTrue) throw std::runtime_error("model table");
        const uint16_t model = models_->GetModelIndex(kShippedModel);
        for (models::MEDIA_INFO& media : models_->Model(model).media) media.paperSourceMask = 1;
        std::memset(&env_, 0, sizeof env_);
        context_.models = &*models_;
        context_.getText = [](int32_t id) { return "T" + std::to_string(id); };
        context_.model = model;
        context_.currentDriver = kShippedModel;
        context_.currentSerial = kSerial;
        context_.currentBlackInk = 1;
        context_.measuringDevices = {"Test Meter"};
        context_.files.dataFolder = root_.path() / "ORVEX" / "ORVEX Tresselon";
        context_.environment = &env_;
        context_.ui = &ui_;
        context_.list = &list_;
    }

    std::filesystem::path PrinterFolder() const {
        return context_.files.dataFolder / "Data" / kShippedModel / kSerial;
    }

    // Adds a pair to this fixture's own model table; call it before the command that should see
    // the mapping.
    void MapApplyTarget(int32_t id, int32_t target) {
        models_->Model(context_.model).applyCalibIndexes.push_back({id, target});
    }

    // A calibrated entry of the current printer with its file in the printer's folder.
    LIST_DATA& AddCalibrated(int32_t calibIndexId, int16_t state = kCalibStateCalibrated) {
        auto entry = std::make_unique<LIST_DATA>();
        // Fields not set below start at zero, the applied mark among them.
        std::memset(entry.get(), 0, sizeof *entry);
        CALIB_INFO& info = entry->info;
        info.version = kCalibVersion;
        info.state = state;
        info.calibIndexId = calibIndexId;
        info.patchCount = 4;
        info.printDate = {2025, 12, 30, 10, 0, 0};
        StrCpyS(info.driverName, sizeof info.driverName, kShippedModel);
        StrCpyS(info.serial, sizeof info.serial, kSerial);
        StrCpyS(info.deviceName, sizeof info.deviceName, "Test Meter");
        const int32_t inks[16] = {0, 1, 2, 3, 4, 5, 6, 7};
        const CALIB_LUT_HEADER header = BuildCalibHeader(4, 8, inks);
        // Three values for each of the 4 patches, numbered 1 to 12. Together with 256 table
        // entries for each of the 8 channels below, the sizes must agree with the counts given to
        // BuildCalibHeader.
        std::vector<double> measured(12);
        std::iota(measured.begin(), measured.end(), 1.0);
        std::vector<uint16_t> tables(8 * 256, 16);
        // The entry goes in with an empty path, and the tests later read the file through
        // entry.path, so the writer must fill it in.
        if (WriteCalibrationFile(kTrue, entry.get(), &header, measured.data(), tables.data(),
                                 context_.files) != kTrue)
            throw std::runtime_error("calibration file");
        entries_.push_back(std::move(entry));
        // The entry lives on the heap, so the reference survives later additions and ends when the
        // entry is removed or entries_ is cleared.
        return *entries_.back();
    }

    // The order of these members matters: machine_ is built from root_ and list_ from entries_.
    // Destruction runs backwards, so the folder goes last.
    TempFolder root_;
    platform::test_support::ScopedEnv machine_;  // the machine root, in a sub-folder of root_
    ScopedTimeZone zone_;
    std::optional<models::CModelTable> models_;
    ENV_SET env_;
    RecordingUi ui_;
    CalibEntries entries_;
    RecordingListPanel list_;
    ManageContext context_;
};

}  // namespace workflow::test
