// Applying, releasing and deleting calibrations and their registration for the
// printer driver.

#include <gtest/gtest.h>

#include <utility>

#include "manage_test_support.h"
#include "platform/atomic_file.h"
#include "platform/registry.h"
#include "workflow/apply/apply_registry.h"
#include "workflow/calibfile/calib_file_io.h"

namespace workflow {
namespace {

namespace reg = platform::registry;

// Drives apply, release and delete through the test fixture and then compares the places where the
// result shows: the registry key of each calibration index, the applied field of the entry in
// memory, and the same field in the file on disk. RegistrationOf and AppliedInFile read the last
// two sources afresh, so an entry that disagrees with its key or file is noticed. Index 1521 is
// registered under its own key and under 1511, and most of the harder cases turn on which file
// owns that shared key. Failure cases swap a calibration file for a folder and check that memory
// and keys keep their earlier state.
struct Registration {
    uint32_t flag;
    std::string file;
    bool operator==(const Registration&) const = default;
};

// Returns nullopt when the key cannot be opened, which keeps "never registered" apart from
// "released", where the key exists with flag 0. The index is padded to six digits, so 2531 is
// looked up under 002531.
std::optional<Registration> RegistrationOf(int32_t calibIndexId) {
    char path[128];
    std::snprintf(path, sizeof path, "%s\\%s\\%s\\%06d", kApplyRegistryRoot, test::kShippedModel,
                  test::kSerial, calibIndexId);
    reg::Key key;
    if (reg::OpenKey(reg::Root::LocalMachine, path, reg::Access::Read, key) != reg::kSuccess)
        return std::nullopt;
    Registration r{};
    key.QueryDword("Flag", r.flag);
    key.QueryString("CalFN", r.file);
    return r;
}

// Decodes the information block that follows the calibration header on disk, so a change made only
// to the entry in memory does not show here.
int32_t AppliedInFile(const LIST_DATA& entry) {
    uint8_t head[kCalibHeadSize];
    EXPECT_EQ(ReadCalibHeader(entry.path, head), kCalibFileOk);
    return DecodeCalibInfo(head + kCalibHeaderSize).applied;
}

class ApplyTest : public test::ManageTest {
protected:
    // ApplyCalibration takes a position in entries_, so the entry is found by address. A copy of
    // an entry matches nothing and gives kFalse.
    Bool16 Apply(const LIST_DATA& entry) {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].get() == &entry)
                return ApplyCalibration(context_, entries_, static_cast<int32_t>(i));
        return kFalse;
    }
};

TEST_F(ApplyTest, ApplyingRegistersTheFileUnderItsIdAndItsApplyTarget) {
    LIST_DATA& plain = AddCalibrated(2531);
    LIST_DATA& mapped = AddCalibrated(1521);  // also applied under 1511
    ASSERT_EQ(Apply(plain), kTrue);
    ASSERT_EQ(Apply(mapped), kTrue);

    EXPECT_EQ(RegistrationOf(2531), (Registration{1, plain.path}));
    EXPECT_EQ(RegistrationOf(1521), (Registration{1, mapped.path}));
    EXPECT_EQ(RegistrationOf(1511), (Registration{1, mapped.path}));
    // The unary plus passes the promoted value, so the assertion does not bind a reference to the
    // field itself.
    EXPECT_EQ(+plain.info.applied, 1);
    EXPECT_EQ(AppliedInFile(plain), 1);
    EXPECT_EQ(ReadApplyRegistry(plain, 2531), kApplyThisFile);
    EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(ApplyTest, ReadBackTellsThisFileAnotherFileOrNothing) {
    LIST_DATA& entry = AddCalibrated(2531);
    EXPECT_EQ(ReadApplyRegistry(entry, 2531), kApplyNone);
    ASSERT_EQ(Apply(entry), kTrue);
    // The path is changed in a copy, leaving the registered entry intact. The upper-case path must
    // still count as this file, so the comparison ignores case.
    LIST_DATA upper = entry;
    for (char* c = upper.path; *c; ++c) *c = static_cast<char>(std::toupper(*c));
    EXPECT_EQ(ReadApplyRegistry(upper, 2531), kApplyThisFile);
    LIST_DATA other = entry;
    StrCpyS(other.path, sizeof other.path, "/elsewhere/dat00009.clb");
    EXPECT_EQ(ReadApplyRegistry(other, 2531), kApplyOtherFile);
    EXPECT_EQ(ReadApplyRegistry(entry, 2521), kApplyNone);
}

TEST_F(ApplyTest, RegisteringANeverAppliedEntryAsReleasedChangesNothing) {
    LIST_DATA& entry = AddCalibrated(2531);
    // Success here means there was nothing to release: no key with flag 0 may appear.
    EXPECT_EQ(WriteApplyRegistry(entry), kTrue);
    EXPECT_EQ(RegistrationOf(2531), std::nullopt);
}

TEST_F(ApplyTest, ApplyingOneEntryReleasesTheOthersOfItsCalibrationIndex) {
    LIST_DATA& first = AddCalibrated(2531);
    LIST_DATA& second = AddCalibrated(2531);
    ASSERT_EQ(Apply(first), kTrue);
    ASSERT_EQ(Apply(second), kTrue);
    EXPECT_EQ(+first.info.applied, 0);
    EXPECT_EQ(AppliedInFile(first), 0);
    EXPECT_EQ(RegistrationOf(2531), (Registration{1, second.path}));
    // Two applies give a single list call, the one for the released first entry; none is recorded
    // for index 1.
    EXPECT_EQ(list_.calls, (std::vector<std::string>{"applied 0 0"}));
}

TEST_F(ApplyTest, ReleaseWritesFlagZeroAndKeepsTheFileName) {
    LIST_DATA& entry = AddCalibrated(1521);
    ASSERT_EQ(Apply(entry), kTrue);
    ASSERT_EQ(ReleaseEntry(context_, entry), kTrue);
    EXPECT_EQ(RegistrationOf(1521), (Registration{0, entry.path}));
    EXPECT_EQ(RegistrationOf(1511), (Registration{0, entry.path}));
    EXPECT_EQ(+entry.info.applied, 0);
    EXPECT_EQ(AppliedInFile(entry), 0);
}

// On the shipped model 1521 is applied under 1511 too, and 1511 is a calibration
// index of its own: whatever the order of applying and releasing, each key names
// the file that is in force for it.
TEST_F(ApplyTest, EveryApplyAndReleaseSequenceLeavesEachKeyNamingTheFileInForce) {
    // Z is the entry of index 1511 and X the entry of 1521, so applying X writes both keys while
    // applying Z writes only 1511.
    enum Op { kApplyZ, kApplyX, kReleaseZ, kReleaseX };
    struct Case {
        std::vector<Op> ops;
        // The letters stand in for paths that are known only once each turn has added its entries.
        std::optional<Registration> key1511, key1521;  // file "Z" or "X"
        int32_t zApplied, xApplied;
    };
    // In the third case Z takes 1511 from X and is then released: the key stays on Z with flag 0
    // and does not fall back to X, which remains in force under 1521. In the fourth, releasing X
    // does not bring Z back.
    const Case cases[] = {
        {{kApplyZ, kApplyX, kReleaseZ}, Registration{1, "X"}, Registration{1, "X"}, 0, 1},
        {{kApplyX, kApplyZ, kReleaseX}, Registration{1, "Z"}, Registration{0, "X"}, 1, 0},
        {{kApplyX, kApplyZ, kReleaseZ}, Registration{0, "Z"}, Registration{1, "X"}, 0, 1},
        {{kApplyZ, kApplyX, kReleaseX}, Registration{0, "X"}, Registration{0, "X"}, 0, 0},
        {{kApplyX, kReleaseX, kApplyZ}, Registration{1, "Z"}, Registration{0, "X"}, 1, 0},
        {{kApplyZ, kReleaseZ, kApplyX, kApplyZ}, Registration{1, "Z"}, Registration{1, "X"}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.ops));
        // Keys left by the previous case would otherwise decide who owns 1511 in this one.
        reg::DeleteKey(reg::Root::LocalMachine, kApplyRegistryRoot);
        entries_.clear();
        LIST_DATA& z = AddCalibrated(1511);
        LIST_DATA& x = AddCalibrated(1521);
        const auto named = [&](std::optional<Registration> r) {
            if (r) r->file = r->file == "Z" ? z.path : x.path;
            return r;
        };
        for (Op op : c.ops) {
            LIST_DATA& entry = op == kApplyZ || op == kReleaseZ ? z : x;
            // Releasing must succeed even for an entry that has already lost its key, as Z has in
            // the first case.
            ASSERT_EQ(op == kApplyZ || op == kApplyX ? Apply(entry) : ReleaseEntry(context_, entry), kTrue);
        }
        EXPECT_EQ(RegistrationOf(1511), named(c.key1511));
        EXPECT_EQ(RegistrationOf(1521), named(c.key1521));
        EXPECT_EQ(+z.info.applied, c.zApplied);
        EXPECT_EQ(+x.info.applied, c.xApplied);
        EXPECT_EQ(AppliedInFile(z), c.zApplied);
        EXPECT_EQ(AppliedInFile(x), c.xApplied);
    }
}

TEST_F(ApplyTest, FailedApplyLeavesEveryKeyAsItWas) {
    LIST_DATA& z = AddCalibrated(1511);
    LIST_DATA& x = AddCalibrated(1521);
    ASSERT_EQ(Apply(z), kTrue);
    // The file turns into a folder once the first key is written: the information
    // block can no longer be written.
    bool vanished = false;
    platform::SetAtomicWriteHookForTesting([&] {
        // exchange returns the old value, so the first atomic write makes the swap and later ones
        // pass straight through.
        if (std::exchange(vanished, true)) return;
        std::filesystem::remove(x.path);
        std::filesystem::create_directory(x.path);
    });
    const Bool16 applied = Apply(x);
    // The hook refers to locals of this test and must be gone before they are.
    platform::SetAtomicWriteHookForTesting({});

    EXPECT_EQ(applied, kFalse);
    EXPECT_EQ(ui_.shown, (std::vector<test::RecordingUi::Shown>{{"error", kTextFileWriteFailed, 0}}));
    EXPECT_EQ(RegistrationOf(1511), (Registration{1, z.path}));
    // The undo removes a key that did not exist before, rather than leaving it with flag 0.
    EXPECT_EQ(RegistrationOf(1521), std::nullopt);
    EXPECT_EQ(+x.info.applied, 0);
    EXPECT_EQ(+z.info.applied, 1);
}

TEST_F(ApplyTest, OnlyAWholeCalibratedFileIsApplied) {
    LIST_DATA& uncalibrated = AddCalibrated(2531, kCalibStateDry);
    LIST_DATA& cut = AddCalibrated(2521);
    // One missing byte is enough to make the file incomplete, although its state is calibrated.
    std::filesystem::resize_file(cut.path, std::filesystem::file_size(cut.path) - 1);
    for (LIST_DATA* entry : {&uncalibrated, &cut}) {
        ui_.shown.clear();
        EXPECT_EQ(Apply(*entry), kFalse);
        EXPECT_EQ(ui_.shown, (std::vector<test::RecordingUi::Shown>{{"error", kTextNotCalibFile, 0}}));
        EXPECT_EQ(+entry->info.applied, 0);
        EXPECT_EQ(ReadApplyRegistry(*entry, entry->info.calibIndexId), kApplyNone);
    }
}

TEST_F(ApplyTest, ReleaseThatCannotRewriteTheFileLeavesTheEntryApplied) {
    LIST_DATA& entry = AddCalibrated(1521);
    ASSERT_EQ(Apply(entry), kTrue);
    std::filesystem::remove(entry.path);
    std::filesystem::create_directory(entry.path);
    EXPECT_EQ(ReleaseEntry(context_, entry), kFalse);
    EXPECT_EQ(ui_.shown, (std::vector<test::RecordingUi::Shown>{{"error", kTextFileWriteFailed, 0}}));
    EXPECT_EQ(+entry.info.applied, 1);
    // The keys keep flag 1 because the file could not be rewritten, so registry and entry still
    // agree.
    EXPECT_EQ(RegistrationOf(1521), (Registration{1, entry.path}));
    EXPECT_EQ(RegistrationOf(1511), (Registration{1, entry.path}));
}

TEST_F(ApplyTest, IndexesSharingAnApplyTargetDoNotClearEachOther) {
    MapApplyTarget(1531, 1511);
    LIST_DATA& first = AddCalibrated(1521);
    LIST_DATA& second = AddCalibrated(1531);
    ASSERT_EQ(Apply(first), kTrue);
    ASSERT_EQ(Apply(second), kTrue);
    ASSERT_EQ(RegistrationOf(1511), (Registration{1, second.path}));

    // Only 1521 gets flag 0: 1511 names the second file by now, and a release touches a shared key
    // only while it names the entry's own file.
    ASSERT_EQ(ReleaseEntry(context_, first), kTrue);
    EXPECT_EQ(RegistrationOf(1521), (Registration{0, first.path}));
    EXPECT_EQ(RegistrationOf(1511), (Registration{1, second.path}));

    ASSERT_EQ(Apply(first), kTrue);  // takes the shared target back
    ASSERT_EQ(Apply(second), kTrue);
    ASSERT_EQ(DeleteCalibration(first, ui_), kTrue);
    // A key that names another file is left alone, and that still counts as success.
    EXPECT_EQ(RemoveApplyRegistration(first, 1511), kTrue);
    EXPECT_EQ(RegistrationOf(1521), std::nullopt);
    EXPECT_EQ(RegistrationOf(1511), (Registration{1, second.path}));
}

TEST_F(ApplyTest, DeletingAnEntryWhoseFileIsGoneStillRemovesItsRegistration) {
    LIST_DATA& entry = AddCalibrated(2531);
    ASSERT_EQ(Apply(entry), kTrue);
    // A missing file is no error for deletion, so no message is expected either.
    std::filesystem::remove(entry.path);
    EXPECT_EQ(DeleteCalibration(entry, ui_), kTrue);
    EXPECT_EQ(RegistrationOf(2531), std::nullopt);
    EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(ApplyTest, DriverOrSerialWithAKeySeparatorIsNeverRegistered) {
    LIST_DATA& entry = AddCalibrated(2531);
    // The serial is one component of the key path; a separator or a parent step in it would lead
    // to a different key.
    for (const char* serial : {"..\\..\\Other", "A/B", ".."}) {
        LIST_DATA copy = entry;
        StrCpyS(copy.info.serial, sizeof copy.info.serial, serial);
        // With applied at 0 and no key present the call would succeed without writing, and the
        // refusal would not be tested.
        copy.info.applied = 1;
        EXPECT_EQ(WriteApplyRegistry(copy), kFalse) << serial;
        EXPECT_EQ(ReadApplyRegistry(copy, 2531), kApplyNone);
    }
    reg::Key key;
    // Not even the root key may have been created by the refused writes.
    EXPECT_EQ(reg::OpenKey(reg::Root::LocalMachine, kApplyRegistryRoot, reg::Access::Read, key),
              reg::kNotFound);
}

}  // namespace
}  // namespace workflow
