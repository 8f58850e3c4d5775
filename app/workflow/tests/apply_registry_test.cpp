// Applying, releasing and deleting calibrations and their registration for the
// printer driver.

#include <gtest/gtest.h>

#include "manage_test_support.h"
#include "platform/registry.h"
#include "workflow/apply/apply_registry.h"
#include "workflow/calibfile/calib_file_io.h"

namespace workflow {
namespace {

namespace reg = platform::registry;

struct Registration {
    uint32_t flag;
    std::string file;
    bool operator==(const Registration&) const = default;
};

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

int32_t AppliedInFile(const LIST_DATA& entry) {
    uint8_t head[kCalibHeadSize];
    EXPECT_EQ(ReadCalibHeader(entry.path, head), kCalibFileOk);
    return DecodeCalibInfo(head + kCalibHeaderSize).applied;
}

class ApplyTest : public test::ManageTest {
protected:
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
    EXPECT_EQ(+plain.info.applied, 1);
    EXPECT_EQ(AppliedInFile(plain), 1);
    EXPECT_EQ(ReadApplyRegistry(plain, 2531), kApplyThisFile);
    EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(ApplyTest, ReadBackTellsThisFileAnotherFileOrNothing) {
    LIST_DATA& entry = AddCalibrated(2531);
    EXPECT_EQ(ReadApplyRegistry(entry, 2531), kApplyNone);
    ASSERT_EQ(Apply(entry), kTrue);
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

TEST_F(ApplyTest, FailedInformationBlockWriteUndoesTheRegistration) {
    LIST_DATA& entry = AddCalibrated(1521);
    // A folder where the file should be: it cannot be opened for writing.
    std::filesystem::remove(entry.path);
    std::filesystem::create_directory(entry.path);
    EXPECT_EQ(Apply(entry), kFalse);
    EXPECT_EQ(ui_.shown, (std::vector<test::RecordingUi::Shown>{{"error", kTextFileWriteFailed, 0}}));
    EXPECT_EQ(+entry.info.applied, 0);
    EXPECT_EQ(RegistrationOf(1521)->flag, 0u);
    EXPECT_EQ(RegistrationOf(1511)->flag, 0u);
}

TEST_F(ApplyTest, ReleaseThatCannotRewriteTheFileLeavesTheEntryApplied) {
    LIST_DATA& entry = AddCalibrated(1521);
    ASSERT_EQ(Apply(entry), kTrue);
    std::filesystem::remove(entry.path);
    std::filesystem::create_directory(entry.path);
    EXPECT_EQ(ReleaseEntry(context_, entry), kFalse);
    EXPECT_EQ(ui_.shown, (std::vector<test::RecordingUi::Shown>{{"error", kTextFileWriteFailed, 0}}));
    EXPECT_EQ(+entry.info.applied, 1);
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

    ASSERT_EQ(ReleaseEntry(context_, first), kTrue);
    EXPECT_EQ(RegistrationOf(1521), (Registration{0, first.path}));
    EXPECT_EQ(RegistrationOf(1511), (Registration{1, second.path}));

    ASSERT_EQ(Apply(first), kTrue);  // takes the shared target back
    ASSERT_EQ(Apply(second), kTrue);
    ASSERT_EQ(DeleteCalibration(first, ui_), kTrue);
    EXPECT_EQ(RemoveApplyRegistration(first, 1511), kTrue);
    EXPECT_EQ(RegistrationOf(1521), std::nullopt);
    EXPECT_EQ(RegistrationOf(1511), (Registration{1, second.path}));
}

TEST_F(ApplyTest, DeletingAnEntryWhoseFileIsGoneStillRemovesItsRegistration) {
    LIST_DATA& entry = AddCalibrated(2531);
    ASSERT_EQ(Apply(entry), kTrue);
    std::filesystem::remove(entry.path);
    EXPECT_EQ(DeleteCalibration(entry, ui_), kTrue);
    EXPECT_EQ(RegistrationOf(2531), std::nullopt);
    EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(ApplyTest, DriverOrSerialWithAKeySeparatorIsNeverRegistered) {
    LIST_DATA& entry = AddCalibrated(2531);
    for (const char* serial : {"..\\..\\Other", "A/B", ".."}) {
        LIST_DATA copy = entry;
        StrCpyS(copy.info.serial, sizeof copy.info.serial, serial);
        copy.info.applied = 1;
        EXPECT_EQ(WriteApplyRegistry(copy), kFalse) << serial;
        EXPECT_EQ(ReadApplyRegistry(copy, 2531), kApplyNone);
    }
    reg::Key key;
    EXPECT_EQ(reg::OpenKey(reg::Root::LocalMachine, kApplyRegistryRoot, reg::Access::Read, key),
              reg::kNotFound);
}

}  // namespace
}  // namespace workflow
