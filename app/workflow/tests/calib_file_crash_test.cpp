// Calibration files under writers that are killed at random instants, and under
// two processes saving one file at once: a reader finds a whole file every time.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "child_processes.h"
#include "common/strings.h"
#include "platform/atomic_file.h"
#include "workflow/calibfile/calib_file_io.h"
#include "workflow_test_support.h"

namespace workflow {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;

constexpr int kTrialsPerForm = 80;
// Longest wait before the kill; a handful of whole writes (each with its fsync)
// fit in it, so kills land before, inside and between them.
constexpr unsigned kMaxDelayMicroseconds = 6000;
// A child that is not killed stops by itself after this many writes.
constexpr int kChildWrites = 400;

// A calculation result: header, measured values and tables.
struct Result {
    Result(int32_t patches, int32_t channels, uint16_t seed) {
        const int32_t inkCodes[16] = {3, 4, 5, 0, 1, 2, 6, 7};
        header = BuildCalibHeader(patches, channels, inkCodes);
        measured.resize(static_cast<size_t>(patches) * 3);
        for (size_t i = 0; i < measured.size(); ++i) measured[i] = 0.25 * static_cast<double>(i + seed);
        tables.resize(static_cast<size_t>(channels) * kCalibTableEntries);
        for (size_t i = 0; i < tables.size(); ++i) tables[i] = static_cast<uint16_t>((i * 16 + seed) % 4081);
    }
    CALIB_LUT_HEADER header;
    std::vector<double> measured;
    std::vector<uint16_t> tables;
};

// Runs `work` in a child process and, once it has begun, kills it after a random
// delay.
void KillWhileRunning(const std::function<void()>& work, std::mt19937& random) {
    ASSERT_TRUE(platform::test_support::KillWhileRunning(work, random, kMaxDelayMicroseconds));
}

class CalibFileCrashTest : public ::testing::Test {
protected:
    CalibFileCrashTest() : zone_("UTC0") {
        std::memset(&entry_, 0, sizeof entry_);
        entry_.info.version = kCalibVersion;
        entry_.info.state = kCalibStateCalibrated;
        entry_.info.printDate = {2026, 1, 2, 3, 4, 5};
        StrCpyS(entry_.info.driverName, sizeof entry_.info.driverName, "Tresselon 7000");
        StrCpyS(entry_.info.serial, sizeof entry_.info.serial, "A1B2C3D4E5");
        StrCpyS(entry_.info.deviceName, sizeof entry_.info.deviceName, "Test Meter");
        target_.dataFolder = dir_.path() / "data";
    }

    fs::path EntryFolder() const { return target_.dataFolder / "Data" / "Tresselon 7000" / "A1B2C3D4E5"; }

    // Writes the entry's file at its path (empty: a new name).
    bool Write(LIST_DATA& entry, Bool16 create, const Result* result) const {
        return WriteCalibrationFile(create, &entry, result ? &result->header : nullptr,
                                    result ? result->measured.data() : nullptr,
                                    result ? result->tables.data() : nullptr, target_) == kTrue;
    }
    // The bytes the writer gives an entry, taken from a file written undisturbed.
    std::vector<uint8_t> Reference(const char* name, int32_t patches, const Result* result) {
        LIST_DATA entry = entry_;
        entry.info.patchCount = patches;
        if (result == nullptr) entry.info.state = kCalibStatePrinted;
        StrCpyS(entry.path, sizeof entry.path, (dir_.path() / name).c_str());
        EXPECT_TRUE(Write(entry, kTrue, result));
        return ReadBytes(entry.path);
    }

    test::TempFolder dir_;
    test::ScopedTimeZone zone_;
    CalibFileTarget target_;
    LIST_DATA entry_;
    std::mt19937 random_{20260316};
};

// New entries (a printed chart's 510 bytes, or a centre-flow result under a new
// name): every file that exists is whole, the form its turn wrote.
TEST_F(CalibFileCrashTest, KilledCreatorLeavesOnlyWholeNewFiles) {
    const Result result(100, 8, 1);
    const std::vector<uint8_t> stub = Reference("stub.clb", 0, nullptr);
    const std::vector<uint8_t> whole = Reference("whole.clb", 100, &result);
    ASSERT_EQ(whole.size(), 7006u);

    for (int trial = 0; trial < kTrialsPerForm; ++trial) {
        KillWhileRunning(
            [&] {
                for (int i = 0; i < kChildWrites; ++i) {
                    LIST_DATA entry = entry_;
                    entry.info.patchCount = i % 2 ? 100 : 0;
                    if (i % 2 == 0) entry.info.state = kCalibStatePrinted;
                    Write(entry, kTrue, i % 2 ? &result : nullptr);
                }
            },
            random_);
        if (!fs::exists(EntryFolder())) continue;
        for (const auto& file : fs::directory_iterator(EntryFolder())) {
            const std::string name = file.path().filename().string();
            if (name.size() != 12 || name.substr(8) != ".clb") continue;
            const int number = std::stoi(name.substr(3, 5));
            ASSERT_EQ(ReadBytes(file.path()), number % 2 ? whole : stub) << "trial " << trial << " " << name;
        }
        fs::remove_all(EntryFolder());
    }
}

// The calculation's result written over a printed entry's file, again and again
// with two results: the file is always the stub or one result, whole.
TEST_F(CalibFileCrashTest, KilledCalculationWriteLeavesTheOldOrTheNewFile) {
    const Result large(100, 8, 1);
    const Result small(20, 4, 2);
    const std::set<std::vector<uint8_t>> forms = {Reference("stub.clb", 0, nullptr),
                                                  Reference("large.clb", 100, &large),
                                                  Reference("small.clb", 20, &small)};
    LIST_DATA printed = entry_;
    printed.info.state = kCalibStatePrinted;
    StrCpyS(printed.path, sizeof printed.path, (dir_.path() / "entry.clb").c_str());

    for (int trial = 0; trial < kTrialsPerForm; ++trial) {
        ASSERT_TRUE(Write(printed, kTrue, nullptr));
        KillWhileRunning(
            [&] {
                for (int i = 0; i < kChildWrites; ++i) {
                    LIST_DATA entry = printed;
                    entry.info.state = kCalibStateCalibrated;
                    entry.info.patchCount = i % 2 ? 20 : 100;
                    Write(entry, kFalse, i % 2 ? &small : &large);
                }
            },
            random_);
        ASSERT_EQ(forms.count(ReadBytes(printed.path)), 1u) << "trial " << trial;
    }
}

// The upgrade of an old file (6848 bytes to 7006), run over a fresh old file each
// time: the file is the old one or the upgraded one.
TEST_F(CalibFileCrashTest, KilledUpgradeLeavesTheOldOrTheUpgradedFile) {
    const std::vector<uint8_t> old = test::OldCalibFile(100, 8, kCalibStateCalibrated, "i1");
    const fs::path path = dir_.path() / "old.clb";
    auto upgrade = [&] {
        if (platform::WriteFileAtomically(path, old.data(), old.size()) != 0) return false;
        uint8_t head[kCalibHeadSize];
        return ReadCalibHeader(path.c_str(), head) == kCalibFileOk &&
               UpgradeCalibrationFile(path.c_str(), static_cast<uint32_t>(old.size()), head) == kCalibFileOk;
    };
    ASSERT_TRUE(upgrade());
    const std::vector<uint8_t> upgraded = ReadBytes(path);
    ASSERT_EQ(upgraded.size(), 7006u);

    for (int trial = 0; trial < kTrialsPerForm; ++trial) {
        KillWhileRunning(
            [&] {
                for (int i = 0; i < kChildWrites; ++i) upgrade();
            },
            random_);
        const std::vector<uint8_t> found = ReadBytes(path);
        ASSERT_TRUE(found == old || found == upgraded)
            << "trial " << trial << ": " << found.size() << " bytes";
    }
}

// Two processes save one file 150 times each while this one reads it: every read
// is one complete save, and the file ends as the last save of one of them.
TEST_F(CalibFileCrashTest, TwoProcessesSavingOneFileLeaveItWhole) {
    constexpr int kSaves = 150;
    const Result results[2] = {Result(100, 8, 1), Result(20, 4, 2)};
    const fs::path path = dir_.path() / "shared.clb";
    // The save of process p in round n: its result, and "p n" as the comment.
    auto save = [&](int process, int round) {
        LIST_DATA entry = entry_;
        entry.info.patchCount = process == 0 ? 100 : 20;
        StrCpyS(entry.info.comment, sizeof entry.info.comment,
                (std::to_string(process) + " " + std::to_string(round)).c_str());
        StrCpyS(entry.path, sizeof entry.path, path.c_str());
        return entry;
    };
    auto expected = [&](int process, int round) {
        LIST_DATA entry = save(process, round);
        const Result& result = results[process];
        return EncodeCalibFile(&result.header, entry.info, result.measured.data(), result.tables.data());
    };
    {
        LIST_DATA first = save(0, -1);
        ASSERT_TRUE(Write(first, kTrue, &results[0]));
    }

    pid_t children[2];
    for (int process = 0; process < 2; ++process) {
        children[process] = ::fork();
        ASSERT_GE(children[process], 0);
        if (children[process] == 0) {
            for (int round = 0; round < kSaves; ++round) {
                LIST_DATA entry = save(process, round);
                if (!Write(entry, kFalse, &results[process])) ::_exit(3);
            }
            ::_exit(0);
        }
    }

    bool done[2] = {false, false};
    for (int reads = 0; !done[0] || !done[1]; ++reads) {
        const std::vector<uint8_t> bytes = ReadBytes(path);
        ASSERT_GE(bytes.size(), kCalibHeadSize);
        const CALIB_INFO info = DecodeCalibInfo(bytes.data() + kCalibHeaderSize);
        int process = -1;
        int round = -2;
        ASSERT_EQ(std::sscanf(info.comment, "%d %d", &process, &round), 2);
        ASSERT_TRUE(process == 0 || process == 1);
        ASSERT_EQ(bytes, expected(process, round)) << "read " << reads;
        for (int p = 0; p < 2; ++p) {
            int status = 0;
            if (done[p] || ::waitpid(children[p], &status, WNOHANG) != children[p]) continue;
            done[p] = true;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "process " << p;
        }
    }
    const std::vector<uint8_t> last = ReadBytes(path);
    EXPECT_TRUE(last == expected(0, kSaves - 1) || last == expected(1, kSaves - 1));
}

}  // namespace
}  // namespace workflow
