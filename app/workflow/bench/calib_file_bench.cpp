// Speed of writing calibration files: a calculation result (100 patches, 8
// channels, 7006 bytes) rewritten whole, the information block rewritten alone,
// and an old 6848-byte file upgraded. Built, not run by ctest.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/strings.h"
#include "workflow/calibfile/calib_file_io.h"

namespace {

namespace fs = std::filesystem;
using workflow::CalibFileTarget;

// Owns a temporary folder for one benchmark; the destructor removes it with all the files written
// in it.
class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "calib_bench_XXXXXX").string();
        // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds
        // the real folder name.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~Folder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

LIST_DATA Entry(const fs::path& path) {
    LIST_DATA entry;
    // Zeroing the whole record leaves the fields not set below at 0 and the text fields empty.
    std::memset(&entry, 0, sizeof entry);
    entry.info.version = kCalibVersion;
    entry.info.state = kCalibStateCalibrated;
    entry.info.patchCount = 100;
    StrCpyS(entry.info.driverName, sizeof entry.info.driverName, "Tresselon 7000");
    StrCpyS(entry.info.serial, sizeof entry.info.serial, "A1B2C3D4E5");
    StrCpyS(entry.path, sizeof entry.path, path.c_str());
    return entry;
}

void WholeResult(benchmark::State& state) {
    Folder folder;
    LIST_DATA entry = Entry(folder.path() / "dat00000.clb");
    const int32_t inks[16] = {0, 1, 2, 3, 4, 5, 6, 7};
    const CALIB_LUT_HEADER header = BuildCalibHeader(100, 8, inks);
    // 100 patches with three values each. Like the tables, this is built outside the loop, so only
    // the write is timed.
    const std::vector<double> measured(300, 50.0);
    const std::vector<uint16_t> tables(8 * 256, 2048);
    const CalibFileTarget target;
    for (auto _ : state)
        if (!workflow::WriteCalibrationFile(kFalse, &entry, &header, measured.data(), tables.data(), target))
            state.SkipWithError("write failed");
}
BENCHMARK(WholeResult);

void InformationBlock(benchmark::State& state) {
    Folder folder;
    LIST_DATA entry = Entry(folder.path() / "dat00000.clb");
    const CalibFileTarget target;
    // The file is put in place before timing starts, so the loop rewrites the block of a file that
    // exists. Null header, values and tables mean that only the block is written.
    workflow::WriteCalibrationFile(kTrue, &entry, nullptr, nullptr, nullptr, target);
    for (auto _ : state) {
        // Switches between 0 and 1, so each pass has a changed block to write.
        entry.info.applied ^= 1;
        if (!workflow::WriteCalibrationFile(kFalse, &entry, nullptr, nullptr, nullptr, target))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(InformationBlock);

// An old file: 160-byte header, 192-byte block of version 300, data from 352.
std::vector<uint8_t> OldFile() {
    std::vector<uint8_t> bytes(6848, 0x5A);
    CALIB_LUT_HEADER header = BuildCalibHeader(100, 8, nullptr);
    // The old layout is 158 bytes shorter ahead of the data: 7006 - 158 = 6848. Total size and
    // table offsets must move together, or the header would point past the tables.
    header.totalSize -= 158;
    for (int i = 0; i < 8; ++i) header.tables[i].offset -= 158;
    EncodeCalibHeader(header, bytes.data());
    std::memset(&bytes[160], 0, 192);
    // The version is stored low byte first: 300 is 0x012C, so 0x2C comes before 0x01.
    bytes[160] = 300 & 0xFF;
    bytes[161] = 300 >> 8;
    // The state lies 48 bytes into the block, which itself starts at 160.
    bytes[160 + 48] = kCalibStateCalibrated;
    return bytes;
}

void Upgrade(benchmark::State& state) {
    Folder folder;
    const fs::path path = folder.path() / "old.clb";
    const std::vector<uint8_t> old = OldFile();
    for (auto _ : state) {
        // An upgraded file is no longer an old one, so each pass writes it afresh with the clock
        // stopped.
        state.PauseTiming();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its header is read.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(old.data()), static_cast<std::streamsize>(old.size()));
        uint8_t head[kCalibHeadSize];
        workflow::ReadCalibHeader(path.c_str(), head);
        state.ResumeTiming();
        if (workflow::UpgradeCalibrationFile(path.c_str(), 6848, head) != workflow::kCalibFileOk)
            state.SkipWithError("upgrade failed");
    }
}
BENCHMARK(Upgrade);

}  // namespace

BENCHMARK_MAIN();
