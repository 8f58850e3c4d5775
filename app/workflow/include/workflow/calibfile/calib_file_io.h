#pragma once
// Writing, reading and upgrading calibration files (layout in common/calib_file.h).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "common/calib_file.h"
#include "common/types.h"

namespace workflow {

class WorkflowUi;

// Result codes of reading and upgrading.
inline constexpr int32_t kCalibFileOk = 0;
inline constexpr int32_t kCalibFileCannotOpen = -4;
inline constexpr int32_t kCalibFileReadError = -5;
inline constexpr int32_t kCalibFileWriteError = -6;
inline constexpr int32_t kCalibFileOutOfMemory = -9;

// What the writer shares with the main window.
struct CalibFileTarget {
    // The program's data folder (common application data, "ORVEX/ORVEX Tresselon");
    // new files go below its "Data/<driver>/<serial>".
    std::filesystem::path dataFolder;
    // Set to 1 while a file is open for writing (the end-of-logon handler waits on it).
    std::atomic<int16_t>* fileBusy = nullptr;
    WorkflowUi* ui = nullptr;  // shows "no free file name"
};

// Writes an entry's file: the whole file when header, measured values and tables
// are all given, the information block alone when none is. With create set an
// existing file is replaced; otherwise it is opened (created when missing). An
// entry without a path gets a new file name, stored into *entry as well.
Bool16 WriteCalibrationFile(Bool16 create, LIST_DATA* entry, const CALIB_LUT_HEADER* header,
                            const double* measured, const uint16_t* tables, const CalibFileTarget& target);

// The first free name "dat00000.clb" ... "dat99999.clb" in a folder; none when all
// are taken.
std::optional<std::filesystem::path> FindFreeCalibFileName(const std::filesystem::path& folder);

// Reads the 510-byte header and information block and applies the reading rules
// to the block: 0, -4 cannot be opened, -5 read error (a file shorter than 352 bytes).
int32_t ReadCalibHeader(const char* path, uint8_t head[kCalibHeadSize]);

// Brings a file older than version 512 to the current layout. head holds the
// file's header and block as read by ReadCalibHeader and is updated to match.
// 0, -4 cannot be opened, -5 read error, -6 write error, -9 out of memory.
int32_t UpgradeCalibrationFile(const char* path, uint32_t fileSize, uint8_t head[kCalibHeadSize]);

}  // namespace workflow
