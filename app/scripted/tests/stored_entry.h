#pragma once
// The calibration entry a scripted run stored: its file under the machine root, read back and
// checked against its own header.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "common/calib_file.h"
#include "scripted_run_fixture.h"

namespace scripted_runs {

struct StoredEntry {
    fs::path file;
    CALIB_LUT_HEADER header{};
    CALIB_INFO info{};
    std::vector<double> measured;  // L*, a*, b* of every patch
};

// The entry's calibration file under the machine root, checked against its header.
inline StoredEntry ReadStoredEntry(const fs::path& root) {
    StoredEntry entry;
    entry.file = FindFile(root / "ProgramData", "dat00000.clb");
    if (entry.file.empty()) {
        ADD_FAILURE() << "no calibration file";
        return entry;
    }
    const std::string bytes = ReadText(entry.file);
    if (bytes.size() < kCalibHeadSize) {
        ADD_FAILURE() << "calibration file of " << bytes.size() << " bytes";
        return entry;
    }
    std::memcpy(&entry.header, bytes.data(), sizeof entry.header);
    std::memcpy(&entry.info, bytes.data() + kCalibHeaderSize, sizeof entry.info);
    // A precision check's states are stored beside the calibrated state, as the program reads them.
    ApplyCalibReadingRules(entry.info);
    const size_t patches = static_cast<size_t>(Copy(entry.info.patchCount));
    EXPECT_EQ(bytes.size(), kCalibHeadSize + kCalibPatchBytes * patches +
                                kCalibTableBytes * Copy(entry.header.channelCount));
    EXPECT_EQ(Copy(entry.header.totalSize), bytes.size());
    if (bytes.size() >= kCalibHeadSize + kCalibPatchBytes * patches) {
        entry.measured.resize(patches * 3);
        std::memcpy(entry.measured.data(), bytes.data() + kCalibHeadSize, kCalibPatchBytes * patches);
    }
    return entry;
}

}  // namespace scripted_runs
