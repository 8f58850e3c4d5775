// The job's calibration or printer data file, read only from a regular file and only as far as its
// format reaches.

#include "plugin/job_data_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "plugin/result_codes.h"
#include "temp_folder.h"

namespace plugin {
namespace {

using Bytes = std::vector<uint8_t>;

// A file whose size field (bytes 0-3) says `sizeField` and which holds `length` bytes.
Bytes SizedFile(uint32_t sizeField, size_t length) {
    Bytes file(length, 0x5A);
    // The field is stored low byte first, as the reader takes it; a length below 4 cuts the field
    // itself.
    for (size_t i = 0; i < 4 && i < length; ++i) file[i] = static_cast<uint8_t>(sizeField >> (8 * i));
    return file;
}

TEST(JobDataFile, ReadsWhatTheFormatCoversFromRegularFilesOnly) {
    const platform::test_support::TempFolder folder;
    struct Case {
        const char* what;
        JobDataKind kind;
        Bytes file;
        size_t read;  // bytes read
    };
    // For a calibration file the expected count is the size field's value, but at least the 4
    // bytes of the field and at most the file's length: 4224 over 5000 bytes reads 4224, over 4000
    // bytes it reads 4000.
    const Case cases[] = {
        {"calibration file as long as its size field", JobDataKind::kCalibrationFile, SizedFile(4224, 4224), 4224},
        {"bytes after the size field are not read", JobDataKind::kCalibrationFile, SizedFile(4224, 5000), 4224},
        {"a cut file is read as far as it goes", JobDataKind::kCalibrationFile, SizedFile(4224, 4000), 4000},
        {"a size field of 0 reads the field alone", JobDataKind::kCalibrationFile, SizedFile(0, 600), 4},
        {"shorter than a size field", JobDataKind::kCalibrationFile, Bytes{1, 2}, 2},
        {"printer data up to its largest block", JobDataKind::kPrinterData, Bytes(1000, 1), kPrinterDataLargest},
        {"short printer data whole", JobDataKind::kPrinterData, Bytes(20, 1), 20},
    };
    const std::string path = (folder.path() / "job.clb").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the read below. Truncation matters because the cases share one path: the
        // 4000-byte file follows one of 5000.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
        Bytes read;
        ASSERT_EQ(ReadJobDataFile(path.c_str(), c.kind, &read), kRasterOk);
        EXPECT_EQ(read, Bytes(c.file.begin(), c.file.begin() + static_cast<std::ptrdiff_t>(c.read)));
    }
    // Starts with a byte in it, so that finding it empty later shows that a refused file clears
    // the caller's vector.
    Bytes read{1};
    for (const JobDataKind kind : {JobDataKind::kCalibrationFile, JobDataKind::kPrinterData}) {
        EXPECT_EQ(ReadJobDataFile(folder.path().c_str(), kind, &read), kRasterMissing);
        // This device opens and yields bytes without end, so only the check of the file type can
        // give this result.
        EXPECT_EQ(ReadJobDataFile("/dev/zero", kind, &read), kRasterMissing);
        EXPECT_EQ(ReadJobDataFile((folder.path() / "absent").c_str(), kind, &read), kRasterMissing);
        EXPECT_TRUE(read.empty());
    }
    // An empty path is an invalid argument, told apart from a named file that is not there.
    EXPECT_EQ(ReadJobDataFile("", JobDataKind::kCalibrationFile, &read), kRasterInvalid);
}

}  // namespace
}  // namespace plugin
