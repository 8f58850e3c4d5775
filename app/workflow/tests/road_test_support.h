/*
 * Lets a test run the measuring code without real dialogs or a printer driver. The fixture builds
 * a temporary program folder, loads the plug-in copied there and fills a context that points to
 * the model table, the folder and the recording user interface. A test scripts its answers
 * beforehand, in the recorder's public fields and through the plug-in's state, then runs the code
 * with the context and afterwards compares what was recorded. The recorder locks its mutex while
 * it adds to its lists, but a test reads them directly, so the code under test must be done by
 * then.
 */
#pragma once
// Fixtures of the road tests: a user interface that records what it was asked and
// answers as scripted, and a program folder holding the test measuring plug-in,
// whose answers the test chooses through its own handle on the same library.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/strings.h"
#include "models/model_table.h"
#include "platform/module.h"
#include "temp_machine_root.h"
#include "test_measure_control.h"
#include "workflow/host/workflow_ui.h"
#include "workflow/measure/measuring_road.h"
#include "workflow_test_support.h"

namespace workflow::test {

// Calls are kept in the order they came, so a test can compare whole lists. Where nothing is
// scripted, a question is answered with yes, a comment comes back unchanged, and file names, entry
// comments and file dialogs give no value.
class RecordingUi : public WorkflowUi {
public:
    struct Shown {
        std::string kind;  // "error", "plugin", "measure", "calculation", "precision", "warning",
                           // "calibfile", "information", "file" (text id and errno)
        int32_t code;
        // Holds the second number of a measure error or the errno of a file error, and 0 for the
        // other kinds.
        int32_t detail;
        bool operator==(const Shown&) const = default;
    };

    void ShowError(int32_t textId) override { Record({"error", textId, 0}); }
    void ShowPlugInError(int32_t code) override { Record({"plugin", code, 0}); }
    void ShowMeasureError(int32_t code, int32_t detail) override { Record({"measure", code, detail}); }
    void ShowCalculationError(int32_t code) override { Record({"calculation", code, 0}); }
    void ShowPrecisionError(int32_t code) override { Record({"precision", code, 0}); }
    void ShowWarning(int32_t textId) override { Record({"warning", textId, 0}); }
    void ShowCalibFileError(int32_t code, const LIST_DATA&) override { Record({"calibfile", code, 0}); }
    void ShowFileError(int32_t textId, const std::string& where, int error) override {
        // Record takes the mutex itself and releases it on return, so it has to run before the
        // lock below: std::mutex is not recursive, and calling Record with it held would block the
        // thread on itself.
        Record({"file", textId, error});
        std::lock_guard lock(mutex_);
        filePlaces.push_back(where);
    }
    bool Ask(const Question& question) override {
        std::lock_guard lock(mutex_);
        asked.push_back(question.textId);
        // Indexing the map creates an empty queue for a text id nobody scripted. With answers[500]
        // = {false, true}, text 500 is answered no, then yes, and yes from then on.
        std::deque<bool>& queue = answers[question.textId];
        if (queue.empty()) return true;
        const bool answer = queue.front();
        queue.pop_front();
        return answer;
    }
    void OpenProgress(int32_t textId) override {
        std::lock_guard lock(mutex_);
        // Opening and closing go into one list, so a test sees their order and whether they pair
        // up, for example "open 12" followed by "close".
        progress.push_back("open " + std::to_string(textId));
    }
    void DispatchPendingMessages() override {}
    void CloseProgress() override {
        std::lock_guard lock(mutex_);
        progress.push_back("close");
    }
    std::string EditComment(const std::string& comment) override {
        std::lock_guard lock(mutex_);
        commentsShown.push_back(comment);
        // An unset answer returns the comment that was passed in, as if it had been confirmed
        // without a change.
        return commentAnswer.value_or(comment);
    }
    std::optional<std::string> EditFileName(const std::string& name, int32_t limit) override {
        std::lock_guard lock(mutex_);
        // The limit is only recorded, not applied: a scripted name longer than it is returned
        // whole, which lets a test see how the caller copes.
        namesShown.push_back({name, limit});
        // A used-up queue gives the same result as a scripted nullopt, so a caller that asks again
        // until it gets a valid name still comes to an end.
        if (nameAnswers.empty()) return std::nullopt;
        std::optional<std::string> answer = nameAnswers.front();
        nameAnswers.pop_front();
        return answer;
    }

    std::optional<std::string> EditEntryComment(const std::string& comment) override {
        std::lock_guard lock(mutex_);
        // Shares its list with EditComment, so a test using both sees the comments mixed in call
        // order. Unlike there, an unset answer returns no value, not the old comment.
        commentsShown.push_back(comment);
        return entryCommentAnswer;
    }
    void RunEnvironmentDialog(int32_t& unit, std::string& minutes) override {
        // Both out parameters are replaced together or, without a scripted answer, keep the
        // caller's values.
        if (environmentAnswer) std::tie(unit, minutes) = *environmentAnswer;
    }
    void RunApplyDialog(int32_t calibIndexId, int32_t flag) override {
        std::lock_guard lock(mutex_);
        applyDialogs.push_back({calibIndexId, flag});
    }
    void ShowInformation(int32_t textId) override { Record({"information", textId, 0}); }
    std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) override {
        std::lock_guard lock(mutex_);
        // Open and save requests go into the same list. Their answers are single values, not
        // queues, so repeated dialogs get the same path.
        dialogsShown.push_back(request);
        return openAnswer;
    }
    std::optional<std::string> SaveFileDialog(const FileDialogRequest& request) override {
        std::lock_guard lock(mutex_);
        dialogsShown.push_back(request);
        return saveAnswer;
    }

    std::vector<Shown> shown;
    std::vector<std::string> filePlaces;  // where the file errors happened
    std::vector<int32_t> asked;
    std::map<int32_t, std::deque<bool>> answers;  // by text id; none left: yes
    std::vector<std::string> progress;
    std::vector<std::string> commentsShown;
    std::optional<std::string> commentAnswer;
    std::vector<std::pair<std::string, int32_t>> namesShown;
    std::deque<std::optional<std::string>> nameAnswers;
    std::optional<std::string> entryCommentAnswer;
    std::optional<std::pair<int32_t, std::string>> environmentAnswer;
    std::vector<FileDialogRequest> dialogsShown;
    std::vector<std::pair<int32_t, int32_t>> applyDialogs;
    std::optional<std::string> openAnswer;
    std::optional<std::string> saveAnswer;

private:
    void Record(const Shown& s) {
        std::lock_guard lock(mutex_);
        shown.push_back(s);
    }
    std::mutex mutex_;
};

// Lays the built hand-held plug-in, its data folders and the program's own libraries it links into a
// test's program folder, where the build lays them out beside one another: the plug-in finds those
// libraries two folders up from where it was loaded.
inline void LinkBuiltHandHeld(const std::filesystem::path& programFolder,
                              const std::filesystem::path& builtPlugIns) {
    namespace fs = std::filesystem;
    // This folder must already exist, because create_symlink does not make parent folders;
    // RoadTest::SetUp creates it.
    const fs::path folder = programFolder / "PlugIns" / "Spectrophotometer";
    for (const char* name : {"OXTRi1.so", "OXTRi1", "Resources"}) {
        // Creating a link fails if the name is taken, so an earlier one is removed first. On a
        // symbolic link remove_all deletes the link and leaves the built files alone.
        fs::remove_all(folder / name);
        fs::create_symlink(builtPlugIns / name, folder / name);
    }
    // Two parents up from build/PlugIns/Spectrophotometer is build, where the libraries lie. The
    // path must come without a trailing slash, which would use up one of the two steps. Names
    // already present in the program folder are left as they are, so a second call does not fail.
    for (const auto& library : fs::directory_iterator(builtPlugIns.parent_path().parent_path()))
        if (library.path().extension() == ".so" && !fs::exists(programFolder / library.path().filename()))
            fs::create_symlink(library.path(), programFolder / library.path().filename());
}

inline constexpr const char* kPluginFile = "TestMeasure.so";
inline constexpr const char* kShippedModel = "ORVEX Lumino 7100";

// A program folder with the test plug-in, the shipped model table and an entry of
// calibration index 2531 (base media index 1531, black ink 1).
class RoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto pluginFolder = program_.path() / "PlugIns" / "Spectrophotometer";
        // Creates the plug-in's data folder together with its parents, which the copy on the next
        // line needs.
        std::filesystem::create_directories(pluginFolder / "TestMeasure");
        std::filesystem::copy_file(TEST_MEASURE_PATH, pluginFolder / kPluginFile);
        // The copy is loaded, not the file at TEST_MEASURE_PATH: a library loaded from a different
        // file would have its own variables, and answers set through plugin_ would not reach the
        // plug-in in the program folder.
        ASSERT_TRUE(control_.Load(pluginFolder / kPluginFile)) << control_.LastError();
        // The pointer leads into the loaded library, so it is valid only as long as control_ keeps
        // that loaded.
        plugin_ = control_.Function<TestMeasureControlFn>("TestMeasureControl")();
        ASSERT_NE(plugin_, nullptr);

        // Texts are replaced by "T" and their id, so id 12 reads "T12" and results do not depend
        // on a language.
        models_.emplace(SHIPPED_RESOURCES_DIR, [](int32_t id) { return "T" + std::to_string(id); });
        ASSERT_EQ(models_->LoadModelTable(), kTrue);
        // The printer driver would tell which paper sources take each media: all do.
        for (models::MEDIA_INFO& media : models_->Model(models_->GetModelIndex(kShippedModel)).media)
            media.paperSourceMask = 1;

        // The context borrows the model table and the user interface from this fixture, so it must
        // not be used after the test object is gone.
        context_.models = &*models_;
        context_.model = models_->GetModelIndex(kShippedModel);
        context_.programFolder = program_.path();
        context_.serviceDataRoot = program_.path() / "drive";
        context_.ui = &ui_;

        // entry_ has no initial value of its own; clearing it whole leaves the fields not set
        // below at zero.
        std::memset(&entry_, 0, sizeof entry_);
        entry_.info.version = kCalibVersion;
        entry_.info.state = kCalibStateDry;
        entry_.info.calibIndexId = 2531;
        entry_.info.reserved = 7;
        StrCpyS(entry_.info.driverName, sizeof entry_.info.driverName, kShippedModel);
        StrCpyS(entry_.info.serial, sizeof entry_.info.serial, "A1B2C3D4E5");
        StrCpyS(entry_.info.deviceName, sizeof entry_.info.deviceName, "Test Meter");
    }

    // Gives the data folder beside the library, not the folder that holds the library file itself.
    std::filesystem::path PluginFolder() const {
        return program_.path() / "PlugIns" / "Spectrophotometer" / "TestMeasure";
    }

    platform::test_support::PrivateTempFolder temp_;
    TempFolder program_;
    // Members are destroyed in reverse order, so this handle goes before program_, whose folder
    // holds the loaded file. Keep it declared after program_.
    platform::Module control_;
    TestMeasureState* plugin_ = nullptr;
    std::optional<models::CModelTable> models_;
    RecordingUi ui_;
    MeasureContext context_;
    MeasureState state_;
    LIST_DATA entry_;
};

}  // namespace workflow::test
