// The copy an import makes in the printer's folder.

#include <gtest/gtest.h>

#include "manage_test_support.h"
#include "workflow/manage/manage_commands.h"

namespace workflow {
namespace {

using test::ReadBytes;
using test::WriteBytes;

class ImportCopyTest : public test::ManageTest {
protected:
    // A calibrated file of the current printer, moved out of its folder.
    std::vector<uint8_t> TakeOutCalibrated() {
        const LIST_DATA& entry = AddCalibrated(2531);
        std::vector<uint8_t> bytes = ReadBytes(entry.path);
        std::filesystem::remove(entry.path);
        entries_.clear();
        return bytes;
    }
    std::filesystem::path Source(const std::vector<uint8_t>& bytes) const {
        const std::filesystem::path path = root_.path() / "outside.clb";
        WriteBytes(path, bytes);
        return path;
    }
};

// A version-300 file is copied in the current layout, written once.
TEST_F(ImportCopyTest, OldFileArrivesUpgraded) {
    const std::vector<uint8_t> current = TakeOutCalibrated();
    // The same calibration as an old file: a 192-byte block and every offset 158 lower.
    std::vector<uint8_t> old(current.begin(), current.begin() + kCalibOldHeadSize);
    old.insert(old.end(), current.begin() + kCalibHeadSize, current.end());
    CALIB_LUT_HEADER header = DecodeCalibHeader(old.data());
    header.totalSize -= 158;
    for (uint32_t i = 0; i < header.channelCount; ++i) header.tables[i].offset -= 158;
    EncodeCalibHeader(header, old.data());
    old[kCalibHeaderSize] = 300 & 0xFF;
    old[kCalibHeaderSize + 1] = 300 >> 8;

    LIST_DATA entry{};
    ASSERT_EQ(ImportCalibFile(context_, Source(old).string(), entry), kTrue);
    EXPECT_EQ(std::filesystem::path(entry.path), PrinterFolder() / "dat00000.clb");
    std::vector<uint8_t> expected = current;
    std::fill(expected.begin() + kCalibOldHeadSize, expected.begin() + kCalibHeadSize, 0);
    EXPECT_EQ(ReadBytes(entry.path), expected);
    EXPECT_EQ(entry.info.version, kCalibVersion);
    EXPECT_EQ(entry.info.printDate.year, 2025);
}

}  // namespace
}  // namespace workflow
