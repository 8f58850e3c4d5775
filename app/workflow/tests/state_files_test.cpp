// The environment block, the check history, the data folders and the drying countdown.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "child_processes.h"
#include "common/strings.h"
#include "manage_test_support.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "workflow/state/check_history.h"
#include "workflow/state/data_folders.h"
#include "workflow/state/drying_timer.h"
#include "workflow/state/env_set.h"

namespace workflow {
namespace {

using test::ReadBytes;
using test::U32At;
using test::WriteBytes;

// Zeroes the block before filling it, because the tests compare whole blocks with memcmp and would
// otherwise read indeterminate bytes in the fields not set here.
ENV_SET SampleEnvironment() {
    ENV_SET env;
    std::memset(&env, 0, sizeof env);
    env.temperatureUnit = 1;
    env.dryingMinutes = 45;
    env.sortColumn = 2;
    env.columnWidths[4] = 77;
    StrCpyS(env.importFolder, sizeof env.importFolder, "/home/op/in");
    StrCpyS(env.exportFolder, sizeof env.exportFolder, "/home/op/out");
    StrCpyS(env.calibrationWizard.selection.printerName, 221, "Studio");
    env.calibrationWizard.selection.calibIndexId = 1521;
    // The size argument counts the ending zero byte: ten digits plus the zero fill the 11-byte
    // serial exactly.
    StrCpyS(env.calibrationWizard.serial, 11, "0123456789");
    StrCpyS(env.precisionWizard.calibFilePath, 260, "/data/dat00003.clb");
    StrCpyS(env.manualSelection.deviceName, 65, "Test Meter");
    env.manualSelection.autoCut = 1;
    StrCpyS(env.centerChoice, sizeof env.centerChoice, "Glossy");
    env.centerCalibIndexId = 2531;
    env.centerColumnWidths[1] = -5;
    return env;
}

class EnvSetTest : public ::testing::Test {
protected:
    test::TempFolder dir_;
    // Built from dir_, so it must stay declared after it; members are initialized in declaration
    // order.
    std::filesystem::path path_ = EnvSetPath(dir_.path());
    ENV_SET env_;
    // The block as this instance last saved it. SaveEnvironment works out what changed by
    // comparing with it and brings it up to date after a successful save.
    ENV_SET lastSaved_{};
    EnvironmentCopies copies_;
};

// Reads the saved file at literal offsets, so a field that moves fails here even when encoder and
// decoder still agree with each other.
TEST_F(EnvSetTest, SavedBlockIsExactlyTheLayoutAndLoadsBack) {
    const ENV_SET saved = SampleEnvironment();
    ASSERT_EQ(SaveEnvironment(path_, saved, lastSaved_), 0);
    const std::vector<uint8_t> bytes = ReadBytes(path_);
    ASSERT_EQ(bytes.size(), kEnvSetSize);
    EXPECT_EQ(U32At(bytes, 0), 1u);
    EXPECT_EQ(U32At(bytes, 4), 45u);
    EXPECT_EQ(bytes[8], 2);
    EXPECT_EQ(bytes[20], 77);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[22])), "/home/op/in");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[282])), "/home/op/out");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[542])), "Studio");
    // The wizard blocks start at 542 and 1107, 565 bytes apart. Within a block the serial at 294
    // takes 11 bytes, so the file path begins at 305, and its 260 bytes end the block at 565.
    EXPECT_EQ(U32At(bytes, 542 + 286), 1521u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[542 + 294])), "0123456789");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[1107 + 305])), "/data/dat00003.clb");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[1672 + 221])), "Test Meter");
    EXPECT_EQ(bytes[1672 + 292], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[2226])), "Glossy");
    EXPECT_EQ(U32At(bytes, 2324), 2531u);
    // The column width -5 as a 16-bit two's complement number: 65536 - 5 = 65531 = 0xFFFB.
    EXPECT_EQ(test::U16At(bytes, 2334), 0xFFFB);

    // The second argument is the unit to use when the file gives none. It is 0 here while the file
    // holds 1, so a result of 1 must come from the file.
    LoadEnvironment(path_, 0, env_, copies_);
    EXPECT_EQ(std::memcmp(&env_, &saved, sizeof env_), 0);
    EXPECT_EQ(copies_.temperatureUnit, 1u);
    EXPECT_EQ(copies_.dryingMinutes, "45");
}

TEST_F(EnvSetTest, MissingFileGivesTheDefaults) {
    // With no file the unit is the one passed in, 1, and the drying time falls back to 30. The
    // rest of the block must be zero, which the memcmp below checks.
    LoadEnvironment(path_, 1, env_, copies_);
    EXPECT_EQ(copies_.temperatureUnit, 1u);
    EXPECT_EQ(copies_.dryingMinutes, "30");
    ENV_SET expected;
    std::memset(&expected, 0, sizeof expected);
    expected.temperatureUnit = 1;
    expected.dryingMinutes = 30;
    EXPECT_EQ(std::memcmp(&env_, &expected, sizeof env_), 0);
}

TEST_F(EnvSetTest, ShortFileKeepsOnlyUnitAndDryingTime) {
    // 100 bytes are far below the block size. The 'x' filler would show up in sortColumn and
    // importFolder if the loader took over more than the first two numbers.
    std::vector<uint8_t> bytes(100, 'x');
    bytes[0] = 1, bytes[1] = bytes[2] = bytes[3] = 0;
    // 121 is one above the upper limit, so the range check applies to a short file as well and 30
    // comes out.
    bytes[4] = 121, bytes[5] = bytes[6] = bytes[7] = 0;
    WriteBytes(path_, bytes);
    LoadEnvironment(path_, 0, env_, copies_);
    EXPECT_EQ(copies_.temperatureUnit, 1u);
    EXPECT_EQ(copies_.dryingMinutes, "30");
    EXPECT_EQ(env_.temperatureUnit, 1);
    EXPECT_EQ(env_.dryingMinutes, 30);
    EXPECT_EQ(env_.sortColumn, 0);
    EXPECT_EQ(env_.importFolder[0], '\0');
}

TEST_F(EnvSetTest, DryingTimeOutsideTenToHundredTwentyLoadsAsThirty) {
    // Both limits are inclusive: 10 and 120 load unchanged, while 5, 121 and 0 turn into 30. The
    // working copy holds the time as text and the block as a number, and the two must agree.
    for (const auto& [stored, loaded] :
         {std::pair{5, "30"}, {121, "30"}, {0, "30"}, {10, "10"}, {120, "120"}}) {
        ENV_SET env = SampleEnvironment();
        env.dryingMinutes = stored;
        ASSERT_EQ(SaveEnvironment(path_, env, lastSaved_), 0);
        LoadEnvironment(path_, 0, env_, copies_);
        EXPECT_EQ(copies_.dryingMinutes, loaded) << stored;
        EXPECT_EQ(env_.dryingMinutes, std::atoi(loaded)) << stored;
    }
}

TEST_F(EnvSetTest, TextFieldsEndInAZeroByteWhateverTheFileHolds) {
    // No byte of this file is zero, so strlen stops inside a field only if the loader wrote the
    // terminator itself. The expected lengths are one below the field size, such as 220 for the
    // 221-byte printerName.
    WriteBytes(path_, std::vector<uint8_t>(kEnvSetSize, 'A'));
    LoadEnvironment(path_, 0, env_, copies_);
    EXPECT_EQ(std::strlen(env_.importFolder), sizeof env_.importFolder - 1);
    EXPECT_EQ(std::strlen(env_.calibrationWizard.selection.printerName), 220u);
    EXPECT_EQ(std::strlen(env_.precisionWizard.serial), 10u);
    EXPECT_EQ(std::strlen(env_.manualSelection.deviceName), 64u);
    EXPECT_EQ(std::strlen(env_.centerChoice), 32u);
    EXPECT_EQ(std::strlen(env_.centerDevice), 64u);
}

TEST_F(EnvSetTest, EnvironmentDialogChangesTheBlockOnly) {
    env_ = SampleEnvironment();
    test::RecordingUi ui;
    // With environmentAnswer unset the recorded dialog counts as cancelled.
    OnEnvironment(env_, ui);  // cancelled: the dialog keeps its values
    EXPECT_EQ(env_.temperatureUnit, 1);
    EXPECT_EQ(env_.dryingMinutes, 45);
    // The answer carries the drying time as text; "90" has to arrive in the block as the number
    // 90.
    ui.environmentAnswer = {{0, "90"}};
    OnEnvironment(env_, ui);
    EXPECT_EQ(env_.temperatureUnit, 0);
    EXPECT_EQ(env_.dryingMinutes, 90);
}

// A save is a merge: parts that differ from the caller's last saved block go into the file, and
// the other parts keep what the file holds by then.
TEST_F(EnvSetTest, SaveKeepsWhatAnotherInstanceSavedMeanwhile) {
    ASSERT_EQ(SaveEnvironment(path_, SampleEnvironment(), lastSaved_), 0);
    // Two instances start from the same block.
    ENV_SET first, second;
    LoadEnvironment(path_, 0, first, copies_);
    LoadEnvironment(path_, 0, second, copies_);
    // Each instance needs its own baseline. With a shared one, a save by the first would hide or
    // invent changes of the second.
    ENV_SET firstSaved = first, secondSaved = second;

    StrCpyS(first.importFolder, sizeof first.importFolder, "/first/in");
    first.dryingMinutes = 60;
    // This save must also move firstSaved on to 60 minutes. If it stayed at 45, the first
    // instance's final save would take its old 60 for a new change and overwrite the 90.
    ASSERT_EQ(SaveEnvironment(path_, first, firstSaved), 0);
    StrCpyS(second.centerChoice, sizeof second.centerChoice, "Matte");
    second.dryingMinutes = 90;  // the dialog's part again: the later save wins
    ASSERT_EQ(SaveEnvironment(path_, second, secondSaved), 0);
    // A save that changes nothing leaves the others' parts alone.
    ASSERT_EQ(SaveEnvironment(path_, first, firstSaved), 0);

    LoadEnvironment(path_, 0, env_, copies_);
    EXPECT_STREQ(env_.importFolder, "/first/in");
    EXPECT_STREQ(env_.exportFolder, "/home/op/out");
    EXPECT_STREQ(env_.centerChoice, "Matte");
    EXPECT_EQ(env_.dryingMinutes, 90);
    EXPECT_EQ(env_.temperatureUnit, 1);
}

// Runs the action in a child process that is killed just before the new file
// would replace the old one.
void KillWhileSaving(const std::function<void()>& save) {
    // An ASSERT that fails in here returns from this helper alone; the calling test runs on.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set after the fork, so the hook exists in the child only and the parent's later saves go
        // through. SIGKILL cannot be caught, so no destructor or cleanup code runs.
        platform::SetAtomicWriteHookForTesting([] { raise(SIGKILL); });
        save();
        // Leaves without running the exit handlers and buffers inherited from the test program.
        // The parent then sees a normal exit and fails its signal check.
        _exit(0);  // the hook did not run
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// An environment block and a check history, saved once.
class StateFileSaving : public ::testing::Test {
protected:
    // Afterwards lastSaved equals before, and the history holds 20260101 as the nozzle date and
    // nothing for the other checks. The tests below rely on both.
    void SetUp() override {
        ASSERT_EQ(SaveEnvironment(envPath, before, lastSaved), 0);
        ASSERT_EQ(StoreCheckDate(owner, kCheckNozzle, history), kTrue);
    }

    test::TempFolder dir;
    platform::TestClock clock;  // 2026-01-01 00:00
    // Declared after clock so that it is destroyed first and never outlives the clock it was
    // given.
    platform::ScopedClock scoped{clock};
    const std::filesystem::path envPath = EnvSetPath(dir.path());
    const ENV_SET before = SampleEnvironment();
    ENV_SET lastSaved{};
    const CheckHistoryOwner owner{dir.path(), "ORVEX Lumino 7100", "A1B2C3D4E5"};
    const std::filesystem::path historyPath =
        dir.path() / "Data" / owner.driver / owner.serial / "PrnStsChk.hst";
    PRNSTS_HISTORY history{};
};

TEST_F(StateFileSaving, AProcessKilledWhileSavingLeavesThePreviousStateReadable) {
    ENV_SET after = before;
    after.dryingMinutes = 99;
    StrCpyS(after.exportFolder, sizeof after.exportFolder, "/elsewhere");
    // The child works on its own copy of memory, so the parent's lastSaved still equals before.
    // That is why the repeated save further down still finds the changes to write.
    KillWhileSaving([&] { SaveEnvironment(envPath, after, lastSaved); });
    clock.Advance(3ull * 86400 * 1000);
    // The clock now stands at 2026-01-04. Had this save gone through, the head cleaning date at
    // offset 4 would be 20260104 instead of 0.
    KillWhileSaving([&] { StoreCheckDate(owner, kCheckHeadCleaning, history); });

    ENV_SET loaded;
    EnvironmentCopies copies;
    LoadEnvironment(envPath, 0, loaded, copies);
    EXPECT_EQ(std::memcmp(&loaded, &before, sizeof loaded), 0);
    const std::vector<uint8_t> stored = ReadBytes(historyPath);
    ASSERT_EQ(stored.size(), kCheckHistorySize);
    EXPECT_EQ(U32At(stored, 4), 0u);
    EXPECT_EQ(U32At(stored, 8), 20260101u);

    // The temporary file left behind does not stand in the way of the next save.
    ASSERT_EQ(SaveEnvironment(envPath, after, lastSaved), 0);
    LoadEnvironment(envPath, 0, loaded, copies);
    EXPECT_EQ(copies.dryingMinutes, "99");
}

TEST_F(StateFileSaving, AFailedSaveIsReportedAndChangesNothing) {
    const std::vector<uint8_t> envBytes = ReadBytes(envPath), historyBytes = ReadBytes(historyPath);

    // The disk takes no more than 8 bytes per file.
    clock.Advance(86400 * 1000);
    // Returns a different number for each broken expectation, so the comparison with 0 below tells
    // which one failed.
    const auto saveBoth = [&] {
        ENV_SET after = before;
        after.dryingMinutes = 99;
        // EFBIG is what a write reports beyond the process's file size limit. Both files are
        // larger than 8 bytes, so neither save can finish.
        if (SaveEnvironment(envPath, after, lastSaved) != EFBIG) return 1;
        // The baseline must not move on after a failed save, or a retry would find nothing changed
        // and drop the 99 minutes.
        if (std::memcmp(&lastSaved, &before, sizeof before) != 0) return 2;
        if (StoreCheckDate(owner, kCheckReminder, history) != kFalse) return 3;
        // The history in memory must not claim a date that never reached the disk.
        return history.reminder == 0 ? 0 : 4;
    };
    EXPECT_EQ(platform::test_support::RunWithFileSizeLimit(8, saveBoth), 0);
    EXPECT_EQ(ReadBytes(envPath), envBytes);
    EXPECT_EQ(ReadBytes(historyPath), historyBytes);
    // A save that fails, unlike one that is killed, removes its temporary file; just the history
    // and its lock file may remain.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(historyPath.parent_path()))
        names.push_back(entry.path().filename());
    // Directory iteration has no defined order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"PrnStsChk.hst", "PrnStsChk.hst.lock"}));
}

// Two instances saving at once, each its own part of the block, many times over:
// every read finds a whole block, no part ever goes back to an older value, and
// both last saves are in the file.
TEST_F(StateFileSaving, TwoInstancesSavingAtOnceLoseNothing) {
    const std::filesystem::path& path = envPath;
    constexpr int kSaves = 60;
    // Gives each writer a field of its own, so neither has a reason to change the other's.
    const auto folderOf = [](ENV_SET& env, int writer) -> char* {
        return writer == 0 ? env.importFolder : env.exportFolder;
    };
    // Loads once and then keeps saving the same block, so its copy of the other writer's folder
    // grows stale. A save that wrote the whole block would put that old folder back, which watch
    // counts in wentBack.
    const auto save = [&](int writer) {
        ENV_SET env, saved;
        EnvironmentCopies copies;
        LoadEnvironment(path, 0, env, copies);
        saved = env;
        for (int i = 0; i < kSaves; ++i) {
            SPrintfS(folderOf(env, writer), 260, "/w%d/%d", writer, i);
            if (SaveEnvironment(path, env, saved) != 0) return 1;
        }
        return 0;
    };
    int torn = 0, wentBack = 0;
    int last[2] = {-1, -1};
    const auto watch = [&] {
        std::vector<uint8_t> bytes;
        // A failed read counts as torn too: the file has to be present and whole at any moment
        // while it is being replaced.
        if (platform::ReadWholeFile(path, bytes) != 0 || bytes.size() != kEnvSetSize) {
            ++torn;
            return;
        }
        ENV_SET env = DecodeEnvSet(bytes.data());
        for (int writer = 0; writer < 2; ++writer) {
            // Stays -1 while the folder is still the sample's "/home/op/in", which does not match
            // the pattern. That equals the starting value of last and so does not count as going
            // back.
            int at = -1;
            std::sscanf(folderOf(env, writer), "/w%*d/%d", &at);
            // Must come before last is raised. If 7 was seen and 5 is read now, this adds one and
            // last stays 7.
            wentBack += at < last[writer];
            last[writer] = std::max(last[writer], at);
        }
    };
    ASSERT_TRUE(platform::test_support::RunWriterProcesses(2, save, watch));
    // Reads once more after both writers have ended, since an earlier look may have missed the
    // final saves.
    watch();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(wentBack, 0);
    EXPECT_EQ(last[0], kSaves - 1);
    EXPECT_EQ(last[1], kSaves - 1);
}

// The same for the check history: each instance stores its own check, a day later each time.
TEST_F(StateFileSaving, TwoInstancesStoringCheckDatesAtOnceLoseNothing) {
    constexpr int kDays = 60;
    constexpr int32_t kKinds[2] = {kCheckReminder, kCheckNozzle};
    const auto store = [&](int writer) {
        // Each writer runs on its own clock, so both go through the same 60 dates however their
        // saves interleave.
        platform::TestClock clock;  // 2026-01-01
        platform::ScopedClock scopedHere(clock);
        for (int day = 0; day < kDays; ++day) {
            clock.Advance(86400 * 1000);
            if (StoreCheckDate(owner, kKinds[writer], history) != kTrue) return 1;
        }
        return 0;
    };
    int torn = 0, wentBack = 0;
    uint32_t last[2] = {};
    const auto watch = [&] {
        std::vector<uint8_t> bytes;
        if (platform::ReadWholeFile(historyPath, bytes) != 0 || bytes.size() != kCheckHistorySize) {
            ++torn;
            return;
        }
        // Offset 0 holds the reminder and 8 the nozzle check. Dates written as year, month, day
        // compare as plain numbers: 20260131 is below 20260201.
        const uint32_t dates[2] = {U32At(bytes, 0), U32At(bytes, 8)};
        for (int writer = 0; writer < 2; ++writer) {
            wentBack += dates[writer] < last[writer];
            last[writer] = std::max(last[writer], dates[writer]);
        }
    };
    ASSERT_TRUE(platform::test_support::RunWriterProcesses(2, store, watch));
    watch();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(wentBack, 0);
    // 30 days lead to 31 January, 28 more to 28 February, and the last two to 2 March.
    EXPECT_EQ(last[0], 20260302u);  // 60 days after 2026-01-01
    EXPECT_EQ(last[1], 20260302u);
}

class CheckHistoryTest : public ::testing::Test {
protected:
    // Spells the path out by hand instead of asking the code under test, so a change of folder
    // layout shows up here.
    std::filesystem::path HistoryPath() const {
        return dir_.path() / "Data" / owner_.driver / owner_.serial / "PrnStsChk.hst";
    }
    void AdvanceHours(uint64_t hours) { clock_.Advance(hours * 3600 * 1000); }

    test::TempFolder dir_;
    platform::TestClock clock_;  // 2026-01-01 00:00
    platform::ScopedClock scoped_{clock_};
    CheckHistoryOwner owner_{dir_.path(), "ORVEX Lumino 7100", "A1B2C3D4E5"};
    PRNSTS_HISTORY history_{};
};

TEST_F(CheckHistoryTest, DatesAreStoredAsYearMonthDayInTheirOwnField) {
    // 965 hours are 40 days and 5 hours; 40 days after 1 January is 10 February, and the hours
    // must not show in the stored date.
    AdvanceHours(24 * 40 + 5);  // 2026-02-10
    ASSERT_EQ(StoreCheckDate(owner_, kCheckNozzle, history_), kTrue);
    AdvanceHours(24);
    ASSERT_EQ(StoreCheckDate(owner_, kCheckReminder, history_), kTrue);
    // 1 is not one of the check kinds, so it is refused and the file keeps its two dates.
    EXPECT_EQ(StoreCheckDate(owner_, 1, history_), kFalse);
    const std::vector<uint8_t> bytes = ReadBytes(HistoryPath());
    ASSERT_EQ(bytes.size(), kCheckHistorySize);
    EXPECT_EQ(U32At(bytes, 0), 20260211u);
    EXPECT_EQ(U32At(bytes, 4), 0u);
    EXPECT_EQ(U32At(bytes, 8), 20260210u);
    EXPECT_EQ(history_.nozzleCheck, 20260210u);
}

// Calendar days count, not elapsed hours. From 23:00, two hours reach the next day and make the
// nozzle check due. For head cleaning 312 hours end on 14 January, 13 days later, and one hour
// more makes it 14.
TEST_F(CheckHistoryTest, ChecksFallDueAfterOneOrFourteenDays) {
    struct Case {
        int32_t kind;
        uint64_t hoursLater;  // after a check stored on 2026-01-01 at 23:00
        bool due;
    };
    const Case cases[] = {
        {kCheckNozzle, 0, false},
        {kCheckNozzle, 2, true},  // stored yesterday, due today
        {kCheckHeadCleaning, 13 * 24, false},
        {kCheckHeadCleaning, 13 * 24 + 1, true},
        {kCheckReminder, 13 * 24, false},
        {kCheckReminder, 14 * 24, true},
    };
    for (const Case& c : cases) {
        // The first number is 2026-01-01 00:00 UTC in Unix seconds; 23 hours are added so that a
        // short step crosses midnight.
        platform::TestClock clock(1'767'225'600 + 23 * 3600);
        platform::ScopedClock scoped(clock);
        // Without a file the check has never been done and is due. history_ still carries the
        // round before, so the answer has to come from the disk.
        std::filesystem::remove(HistoryPath());
        EXPECT_EQ(IsCheckDue(owner_, c.kind, history_), kTrue) << "never done";
        StoreCheckDate(owner_, c.kind, history_);
        clock.Advance(c.hoursLater * 3600 * 1000);
        EXPECT_EQ(IsCheckDue(owner_, c.kind, history_), c.due ? kTrue : kFalse)
            << c.kind << " +" << c.hoursLater;
    }
    EXPECT_EQ(IsCheckDue(owner_, 1, history_), kFalse);
}

TEST_F(CheckHistoryTest, ServiceModesFindEveryCheckDueAndStoreNothing) {
    StoreCheckDate(owner_, kCheckNozzle, history_);
    for (uint16_t mode : {3, 4, 5, 6}) {
        CheckHistoryOwner service = owner_;
        service.operationMode = mode;
        // A serial of its own, so a folder created by mistake would be visible beside the normal
        // printer's.
        service.serial = "SERVICE";
        // The control: the same check, stored today for the normal owner, is not due.
        EXPECT_EQ(IsCheckDue(owner_, kCheckNozzle, history_), kFalse);
        EXPECT_EQ(IsCheckDue(service, kCheckNozzle, history_), kTrue) << mode;
        // Reports success although nothing is written, so callers need no special case for these
        // modes.
        EXPECT_EQ(StoreCheckDate(service, kCheckNozzle, history_), kTrue);
        EXPECT_FALSE(std::filesystem::exists(dir_.path() / "Data" / owner_.driver / "SERVICE"));
    }
}

TEST_F(CheckHistoryTest, NamesFromThePrinterNeverLeaveTheDataFolder) {
    for (const char* serial : {"..", "../../escape", ""}) {
        CheckHistoryOwner owner = owner_;
        owner.serial = serial;
        EXPECT_EQ(StoreCheckDate(owner, kCheckNozzle, history_), kFalse);  // nothing was stored
        EXPECT_EQ(IsCheckDue(owner, kCheckNozzle, history_), kTrue);
        EXPECT_FALSE(MakeDataFolder(dir_.path(), owner_.driver, serial).has_value());
    }
    // From Data/<driver>, "../../escape" would end up here, and ".." would put the history
    // straight into Data, which the next line rules out.
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "escape"));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "Data" / "PrnStsChk.hst"));
}

class DryingTimerTest : public ::testing::Test {
protected:
    // entries_ must stay declared before list_, which is constructed from it.
    DryingTimerTest() : list_(entries_) {}

    // The returned reference stays valid when more entries are added, because the list holds
    // pointers to them. The date goes into the precision print date from state 3 on and into the
    // print date below that.
    LIST_DATA& AddEntry(int16_t state, CalibDateTime printed) {
        entries_.push_back(std::make_unique<LIST_DATA>());
        LIST_DATA& entry = *entries_.back();
        std::memset(&entry, 0, sizeof entry);
        entry.info.state = state;
        (state >= kCalibStatePrecisionPrinted ? entry.info.precisionPrintDate : entry.info.printDate) =
            printed;
        return entry;
    }
    // Clears the recorded panel calls, so each comparison sees one tick. dried_ is not cleared and
    // collects the finished entries of the whole test.
    void Tick() {
        list_.calls.clear();
        OnDryingTimer(entries_, "30", list_, [this](int32_t id, int16_t state) {
            dried_.push_back({id, state});
        });
    }

    platform::TestClock clock_;  // 2026-01-01 00:00
    platform::ScopedClock scoped_{clock_};
    CalibEntries entries_;
    test::RecordingListPanel list_;
    std::vector<std::pair<int32_t, int16_t>> dried_;
};

TEST_F(DryingTimerTest, PrintedChartsCountDownAndThenBecomeMeasurable) {
    AddEntry(kCalibStatePrinted, {2026, 1, 1, 0, 0, 0});
    AddEntry(kCalibStatePrecisionPrinted, {2026, 1, 1, 0, 10, 0});
    AddEntry(kCalibStatePrinted, {0, 0, 0, 0, 0, 0});  // no print date: left alone
    AddEntry(kCalibStateCalibrated, {2025, 1, 1, 0, 0, 0});

    // The extra 400 ms must not cost a minute: entry 0 shows 20 left. Entry 1, printed at 00:10,
    // still has its full 30.
    clock_.Advance(10 * 60 * 1000 + 400);
    Tick();
    EXPECT_EQ(list_.calls, (std::vector<std::string>{"state 0 0 ' 20'", "state 1 3 ' 30'"}));

    clock_.Advance(20 * 60 * 1000);
    Tick();
    EXPECT_EQ(list_.calls, (std::vector<std::string>{"state 0 1 ''", "state 1 3 ' 10'"}));
    EXPECT_EQ(entries_[0]->info.state, kCalibStateDry);
    // The new state is in memory only at this point; dirty marks that the file does not hold it
    // yet.
    EXPECT_EQ(entries_[0]->dirty, 1);

    clock_.Advance(10 * 60 * 1000);
    Tick();
    // Entry 0 is dry by now and gets no further panel call.
    EXPECT_EQ(list_.calls, (std::vector<std::string>{"state 1 4 ''"}));
    EXPECT_EQ(dried_, (std::vector<std::pair<int32_t, int16_t>>{{0, 1}, {1, 4}}));
    EXPECT_EQ(entries_[2]->info.state, kCalibStatePrinted);
    EXPECT_EQ(entries_[3]->dirty, 0);
}

TEST_F(DryingTimerTest, ClockSetBackNeverShowsMoreThanTwoHours) {
    // Printed at 03:20 with the clock at 00:00, this leaves 200 + 30 = 230 minutes, which is cut
    // to 120.
    LIST_DATA& entry = AddEntry(kCalibStatePrinted, {2026, 1, 1, 3, 20, 0});  // 200 minutes ahead
    Tick();
    EXPECT_EQ(list_.calls, (std::vector<std::string>{"state 0 0 '120'"}));
    EXPECT_EQ(GetRemainingDryingMinutes(entry, false, "30"), 120);
    EXPECT_EQ(GetRemainingDryingMinutes(entry, true, "30"), 0);  // no precision print date: long dry

    const CalibDateTime now{2026, 1, 1, 0, 0, 0};
    entry.info.printDate = now;
    EXPECT_EQ(GetRemainingDryingMinutes(entry, false, "30"), 30);
    // Remaining time is rounded up: after 29:59 one second is left and counts as 1 minute, and 0
    // comes at exactly 30:00.
    clock_.Advance(29 * 60 * 1000 + 59 * 1000);
    EXPECT_EQ(GetRemainingDryingMinutes(entry, false, "30"), 1);
    clock_.Advance(1000);
    EXPECT_EQ(GetRemainingDryingMinutes(entry, false, "30"), 0);
}

}  // namespace
}  // namespace workflow
