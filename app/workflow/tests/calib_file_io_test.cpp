// Writing, reading and upgrading calibration files.

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "common/strings.h"
#include "workflow/calibfile/calib_file_io.h"
#include "workflow_test_support.h"

namespace workflow {
namespace {

using test::ReadBytes;
using test::U16At;
using test::U32At;

// Gives each test a temporary data folder, a busy counter and a zeroed entry whose driver name and
// serial lead to one fixed folder. The tests write through WriteCalibrationFile, then check the
// raw bytes at their file offsets as well as the decoded head, so an error made alike in writing
// and reading still shows. A current head is 510 bytes: a 160-byte header and a 350-byte
// information block. Measured values follow at 24 bytes a patch, then tables at 512 bytes a
// channel.
class CalibFileIoTest : public ::testing::Test {
protected:
    // With the zone at UTC, stored and local dates are equal; tests about dates put a second
    // ScopedTimeZone on top of this one.
    CalibFileIoTest() : zone_("UTC0") {
        // LIST_DATA has no initializer here, so the memset is what makes the path empty and the
        // unset fields zero.
        std::memset(&entry_, 0, sizeof entry_);
        entry_.info.version = kCalibVersion;
        StrCpyS(entry_.info.driverName, sizeof entry_.info.driverName, "Tresselon 7000");
        StrCpyS(entry_.info.serial, sizeof entry_.info.serial, "A1B2C3D4E5");
        StrCpyS(entry_.info.deviceName, sizeof entry_.info.deviceName, "Test Meter");
        target_.dataFolder = dir_.path() / "ORVEX" / "ORVEX Tresselon";
        // The target keeps a pointer to busy_, so the counter has to live as long as the target is
        // used.
        target_.fileBusy = &busy_;
    }

    // The expected folder is spelled out by hand rather than asked of the writer, so a change of
    // the folder layout on disk fails the tests.
    std::filesystem::path EntryFolder() const {
        return target_.dataFolder / "Data" / "Tresselon 7000" / "A1B2C3D4E5";
    }

    // A calibrated entry's result: header, measured values and tables.
    void WriteWhole(int32_t patches, int32_t channels, Bool16 create = kTrue) {
        entry_.info.patchCount = patches;
        entry_.info.state = kCalibStateCalibrated;
        // The codes are deliberately not in counting order: the first channel has code 3, so a
        // writer that stored the channel number instead would be noticed. The remaining eight of
        // the sixteen are zero.
        const int32_t inkCodes[16] = {3, 4, 5, 0, 1, 2, 6, 7};
        header_ = BuildCalibHeader(patches, channels, inkCodes);
        measured_.resize(static_cast<size_t>(patches) * 3);
        // Values run 0.5, 1.5, 2.5 and so on, three to a patch. They are exact in binary, so they
        // can be compared without a tolerance.
        std::iota(measured_.begin(), measured_.end(), 0.5);
        tables_.resize(static_cast<size_t>(channels) * 256);
        // Each table is the same ramp from 0 to 16 * 255 = 4080.
        for (size_t i = 0; i < tables_.size(); ++i) tables_[i] = static_cast<uint16_t>(16 * (i % 256));
        // A failed ASSERT leaves just this helper; the calling test carries on with whatever was
        // written.
        ASSERT_EQ(WriteCalibrationFile(create, &entry_, &header_, measured_.data(), tables_.data(), target_),
                  kTrue);
    }

    test::TempFolder dir_;
    test::ScopedTimeZone zone_;
    std::atomic<int16_t> busy_{0};
    CalibFileTarget target_;
    LIST_DATA entry_;
    CALIB_LUT_HEADER header_{};
    std::vector<double> measured_;
    std::vector<uint16_t> tables_;
};

// For 100 patches and 8 channels the measured values take 2400 bytes and the tables 4096, so the
// tables begin at 510 + 2400 = 2910 and the file ends at 7006.
TEST_F(CalibFileIoTest, WholeFileHasHeaderBlockMeasuredValuesAndTables) {
    WriteWhole(100, 8);
    EXPECT_EQ(std::filesystem::path(entry_.path), EntryFolder() / "dat00000.clb");
    const std::vector<uint8_t> bytes = ReadBytes(entry_.path);
    ASSERT_EQ(bytes.size(), 510u + 24 * 100 + 512 * 8);
    const uint32_t expectedHead[8] = {510 + 2400 + 4096, 0, 400, 0, 256, 12, 8, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(U32At(bytes, 4 * i), expectedHead[i]) << "field " << i;
    EXPECT_EQ(U32At(bytes, 32), 2910u);
    EXPECT_EQ(U32At(bytes, 36), 3u);
    // From offset 32 the header holds eight-byte pairs, the table's file offset and then its ink
    // code. The last of 8 tables starts at 2910 + 3584 = 6494.
    EXPECT_EQ(U32At(bytes, 32 + 8 * 7), 2910u + 7 * 512);
    EXPECT_EQ(U32At(bytes, 32 + 8 * 8), 0u);  // pairs beyond the channel count stay zero
    EXPECT_EQ(U16At(bytes, 160), kCalibVersion);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[162])), "Tresselon 7000");
    double firstL;
    std::memcpy(&firstL, &bytes[510], sizeof firstL);
    EXPECT_EQ(firstL, 0.5);
    EXPECT_EQ(U16At(bytes, 2910 + 2 * 255), 4080);
    EXPECT_EQ(busy_.load(), 0);
}

TEST_F(CalibFileIoTest, RewriteOfALongerFileLeavesExactlyTheNewSize) {
    WriteWhole(100, 8);
    // The first call filled entry_.path, which this one reuses. The file shrinks from 7006 to 2798
    // bytes; without cutting it, old table data would remain behind the new end.
    WriteWhole(10, 4, kFalse);  // the same path, opened without create
    EXPECT_EQ(std::filesystem::file_size(entry_.path), 510u + 24 * 10 + 512 * 4);
}

TEST_F(CalibFileIoTest, UncalibratedEntryIs510BytesAndNamesAreTakenInOrder) {
    for (int i = 0; i < 3; ++i) {
        // Each round starts from a copy whose path is still empty, so the writer has to choose a
        // new name: dat00000, dat00001, dat00002.
        LIST_DATA entry = entry_;
        ASSERT_EQ(WriteCalibrationFile(kTrue, &entry, nullptr, nullptr, nullptr, target_), kTrue);
        EXPECT_EQ(std::filesystem::file_size(entry.path), 510u);
    }
    // The gap is filled before a higher number is used; otherwise the next name would be dat00003.
    std::filesystem::remove(EntryFolder() / "dat00001.clb");
    LIST_DATA entry = entry_;
    ASSERT_EQ(WriteCalibrationFile(kTrue, &entry, nullptr, nullptr, nullptr, target_), kTrue);
    EXPECT_EQ(std::filesystem::path(entry.path).filename(), "dat00001.clb");
}

TEST_F(CalibFileIoTest, BlockRewriteTouchesOnlyTheBlockAndRecreatesAMissingFile) {
    WriteWhole(20, 4);
    std::vector<uint8_t> before = ReadBytes(entry_.path);
    StrCpyS(entry_.info.comment, sizeof entry_.info.comment, "new paper batch");
    // With no header, values or tables, and without create, just the 350-byte information block at
    // offset 160 is replaced in the existing file.
    ASSERT_EQ(WriteCalibrationFile(kFalse, &entry_, nullptr, nullptr, nullptr, target_), kTrue);
    std::vector<uint8_t> after = ReadBytes(entry_.path);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&after[160 + 152])), "new paper batch");
    // Blanking the block in both copies lets one comparison cover the header before it and the
    // data behind it.
    std::memset(&before[160], 0, 350);
    std::memset(&after[160], 0, 350);
    EXPECT_EQ(after, before);

    // With the file gone, the same call has no measured values or tables to restore, so the result
    // is a bare 510-byte head.
    std::filesystem::remove(entry_.path);
    ASSERT_EQ(WriteCalibrationFile(kFalse, &entry_, nullptr, nullptr, nullptr, target_), kTrue);
    EXPECT_EQ(std::filesystem::file_size(entry_.path), 510u);
}

TEST_F(CalibFileIoTest, RefusesPartialResultsAndNamesThatLeaveTheirFolder) {
    double measured[3] = {};
    // Header, measured values and tables have to come together; here the tables are absent.
    EXPECT_EQ(WriteCalibrationFile(kTrue, &entry_, &header_, measured, nullptr, target_), kFalse);
    EXPECT_EQ(WriteCalibrationFile(kTrue, nullptr, nullptr, nullptr, nullptr, target_), kFalse);
    // The serial becomes a folder name. The first two would climb out of the driver's folder, and
    // an empty one would add no folder of its own. A refusal also leaves the path empty.
    for (const char* serial : {"..", "../../x", ""}) {
        LIST_DATA entry = entry_;
        StrCpyS(entry.info.serial, sizeof entry.info.serial, serial);
        EXPECT_EQ(WriteCalibrationFile(kTrue, &entry, nullptr, nullptr, nullptr, target_), kFalse) << serial;
        EXPECT_EQ(entry.path[0], '\0');
    }
}

TEST_F(CalibFileIoTest, PrecisionStatesAreStoredAsTwoAndReadBack) {
    struct Case {
        int16_t state;
        int16_t storedState;
        int16_t storedExtended;
    };
    // State 5 is stored as 2 at block offset 48 with 5 at offset 194, and decoding puts them
    // together again. A plain 2 must clear the leftover extended value, or it would read back as
    // 5.
    for (const Case& c : {Case{5, 2, 5}, Case{3, 2, 3}, Case{2, 2, 0}, Case{0, 0, 0}}) {
        entry_.info.state = c.state;
        entry_.info.extendedState = 5;  // left from an earlier precision check
        ASSERT_EQ(WriteCalibrationFile(kTrue, &entry_, nullptr, nullptr, nullptr, target_), kTrue);
        const std::vector<uint8_t> bytes = ReadBytes(entry_.path);
        EXPECT_EQ(static_cast<int16_t>(U16At(bytes, 160 + 48)), c.storedState);
        EXPECT_EQ(static_cast<int16_t>(U16At(bytes, 160 + 194)), c.storedExtended);
        uint8_t head[kCalibHeadSize];
        ASSERT_EQ(ReadCalibHeader(entry_.path, head), kCalibFileOk);
        EXPECT_EQ(DecodeCalibInfo(head + kCalibHeaderSize).state, c.state);
    }
    EXPECT_EQ(entry_.info.state, 0);  // the caller's entry is never changed
}

TEST_F(CalibFileIoTest, DatesAreStoredInUtcAndReadBackInLocalTime) {
    test::ScopedTimeZone zone("XST-2");  // two hours east of UTC, no summer time
    entry_.info.state = kCalibStateCalibrated;
    // At two hours east, 10:30 is stored as 08:30, while 01:15 on the 5th becomes 23:15 on the
    // 4th. The second date shows that the day moves along with the hour.
    entry_.info.printDate = {2026, 3, 4, 10, 30, 0};
    entry_.info.calibDate = {2026, 3, 5, 1, 15, 0};
    ASSERT_EQ(WriteCalibrationFile(kTrue, &entry_, nullptr, nullptr, nullptr, target_), kTrue);
    const std::vector<uint8_t> bytes = ReadBytes(entry_.path);
    EXPECT_EQ(U16At(bytes, 160 + 120 + 6), 8);   // print hour
    EXPECT_EQ(U16At(bytes, 160 + 132 + 4), 4);   // calibration day
    EXPECT_EQ(U16At(bytes, 160 + 132 + 6), 23);  // calibration hour
    uint8_t head[kCalibHeadSize];
    ASSERT_EQ(ReadCalibHeader(entry_.path, head), kCalibFileOk);
    const CALIB_INFO info = DecodeCalibInfo(head + kCalibHeaderSize);
    EXPECT_EQ(info.printDate.hour, 10);
    EXPECT_EQ(info.calibDate.day, 5);
    EXPECT_EQ(info.calibDate.hour, 1);
}

TEST_F(CalibFileIoTest, TextFieldsReadFromAFileEndInZero) {
    // No text field holds a terminator, so decoding has to supply it. Each length expected below
    // is one less than its field: 33 of 34, 11 of 12, 65 of 66.
    std::vector<uint8_t> bytes(510, 'x');
    bytes[160] = kCalibVersion & 0xFF;
    bytes[161] = kCalibVersion >> 8;
    const auto path = dir_.path() / "unterminated.clb";
    test::WriteBytes(path, bytes);
    uint8_t head[kCalibHeadSize];
    ASSERT_EQ(ReadCalibHeader(path.c_str(), head), kCalibFileOk);
    const CALIB_INFO info = DecodeCalibInfo(head + kCalibHeaderSize);
    EXPECT_EQ(std::strlen(info.driverName), 33u);
    EXPECT_EQ(std::strlen(info.serial), 11u);
    EXPECT_EQ(std::strlen(info.deviceName), 65u);
    EXPECT_EQ(std::strlen(info.comment), 33u);
}

TEST_F(CalibFileIoTest, ReadRefusesMissingAndShortFiles) {
    uint8_t head[kCalibHeadSize];
    EXPECT_EQ(ReadCalibHeader((dir_.path() / "none.clb").c_str(), head), kCalibFileCannotOpen);
    const auto path = dir_.path() / "short.clb";
    // 351 is one byte less than the 352-byte head of an older file, the shortest that reads
    // successfully in these tests.
    test::WriteBytes(path, std::vector<uint8_t>(351, 0));
    EXPECT_EQ(ReadCalibHeader(path.c_str(), head), kCalibFileReadError);
}

TEST_F(CalibFileIoTest, UpgradesACalibratedVersion300File) {
    test::ScopedTimeZone zone("XST-2");
    const auto path = dir_.path() / "old.clb";
    // An older head has 352 bytes, so the file is 352 + 2400 + 4096 = 6848 long. The upgrade adds
    // 158 bytes to the head, giving 7006, and the table offsets must move by the same amount.
    const std::vector<uint8_t> old = test::OldCalibFile(100, 8, kCalibStateCalibrated, "I1");
    ASSERT_EQ(old.size(), 6848u);
    test::WriteBytes(path, old);
    uint8_t head[kCalibHeadSize];
    ASSERT_EQ(ReadCalibHeader(path.c_str(), head), kCalibFileOk);
    ASSERT_EQ(UpgradeCalibrationFile(path.c_str(), 6848, head), kCalibFileOk);

    const std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 7006u);
    EXPECT_EQ(U32At(bytes, 0), 7006u);
    EXPECT_EQ(U32At(bytes, 32), 2910u);
    EXPECT_EQ(U32At(bytes, 32 + 8 * 7), 2910u + 7 * 512);
    EXPECT_EQ(U16At(bytes, 160), kCalibVersion);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[160 + 54])), "Eye-One");
    EXPECT_EQ(U16At(bytes, 160 + 120 + 6), 3);  // still 03:04 UTC
    // Measured values and tables are carried over byte for byte, merely 158 bytes further back.
    EXPECT_TRUE(std::equal(old.begin() + 352, old.end(), bytes.begin() + 510));
    // The caller's copy matches the file, its dates in local time.
    EXPECT_TRUE(std::equal(head, head + kCalibHeaderSize, bytes.begin()));
    const CALIB_INFO info = DecodeCalibInfo(head + kCalibHeaderSize);
    EXPECT_EQ(info.version, kCalibVersion);
    // The file keeps 03:04 UTC while the caller's head gets 05:04 local time, so the two
    // information blocks differ in their dates and cannot be compared as raw bytes.
    EXPECT_EQ(info.printDate.hour, 5);
    // Upgrading again does nothing.
    EXPECT_EQ(UpgradeCalibrationFile(path.c_str(), 7006, head), kCalibFileOk);
    EXPECT_EQ(ReadBytes(path), bytes);
}

TEST_F(CalibFileIoTest, UpgradesAnUncalibratedVersion300FileTo510Bytes) {
    const auto path = dir_.path() / "old.clb";
    test::WriteBytes(path, test::OldCalibFile(0, 0, kCalibStatePrinted, "Other"));
    uint8_t head[kCalibHeadSize];
    ASSERT_EQ(ReadCalibHeader(path.c_str(), head), kCalibFileOk);
    ASSERT_EQ(UpgradeCalibrationFile(path.c_str(), 352, head), kCalibFileOk);
    const std::vector<uint8_t> bytes = ReadBytes(path);
    EXPECT_EQ(bytes.size(), 510u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[160 + 54])), "Other");
    // The head was already brought up to date by the first call, yet a file that is gone still
    // gives an error: a current head does not spare the opening of the file.
    EXPECT_EQ(UpgradeCalibrationFile((dir_.path() / "gone.clb").c_str(), 352, head), kCalibFileCannotOpen);
}

// A second reader of the same old file upgrades after the first one: the file is
// not shifted twice, and the stale head is brought up to date.
TEST_F(CalibFileIoTest, UpgradeWithAStaleHeadLeavesAnUpgradedFileAlone) {
    const auto path = dir_.path() / "old.clb";
    test::WriteBytes(path, test::OldCalibFile(100, 8, kCalibStateCalibrated, "Other"));
    uint8_t first[kCalibHeadSize];
    uint8_t second[kCalibHeadSize];
    ASSERT_EQ(ReadCalibHeader(path.c_str(), first), kCalibFileOk);
    std::memcpy(second, first, sizeof second);
    ASSERT_EQ(UpgradeCalibrationFile(path.c_str(), 6848, first), kCalibFileOk);
    const std::vector<uint8_t> upgraded = ReadBytes(path);

    // Both the head and the length are out of date here: 6848 is passed though the file now has
    // 7006 bytes. What the file itself holds has to decide.
    EXPECT_EQ(UpgradeCalibrationFile(path.c_str(), 6848, second), kCalibFileOk);
    EXPECT_EQ(ReadBytes(path), upgraded);
    EXPECT_TRUE(std::equal(first, first + kCalibHeadSize, second));
}

// A name taken between choosing it and writing is not replaced: the next free one is.
TEST_F(CalibFileIoTest, NewFileTakesTheNextNameWhenItsOwnWasTakenMeanwhile) {
    std::filesystem::create_directories(EntryFolder());
    std::filesystem::path path = EntryFolder() / "dat00000.clb";
    test::WriteBytes(path, {1, 2, 3});
    // With dat00002 taken as well, the expected dat00001 is the first gap and not a number behind
    // the last file. WriteNewCalibFile reports its choice by changing the path it was given.
    test::WriteBytes(EntryFolder() / "dat00002.clb", {4});
    const std::vector<uint8_t> bytes(510, 7);
    ASSERT_EQ(WriteNewCalibFile(path, bytes), 0);
    EXPECT_EQ(path, EntryFolder() / "dat00001.clb");
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_EQ(ReadBytes(EntryFolder() / "dat00000.clb"), (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace
}  // namespace workflow
