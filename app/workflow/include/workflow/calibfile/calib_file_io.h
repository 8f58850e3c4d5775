#pragma once
// Writing, reading and upgrading calibration files (layout in common/calib_file.h).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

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

// Why a write failed: the folder or file that could not be written and the errno.
struct CalibWriteFailure {
    std::filesystem::path where;
    int error = 0;
};

// What the writer shares with the main window.
struct CalibFileTarget {
    // The program's data folder (common application data, "ORVEX/ORVEX Tresselon");
    // new files go below its "Data/<driver>/<serial>".
    std::filesystem::path dataFolder;
    // Set to 1 while a file is open for writing (the end-of-logon handler waits on it).
    std::atomic<int16_t>* fileBusy = nullptr;
    WorkflowUi* ui = nullptr;  // shows "no free file name"
    // When set, a failed write says here where and why it failed.
    CalibWriteFailure* failure = nullptr;
};

// Writes an entry's file: the whole file when header, measured values and tables
// are all given, the information block alone when none is. With create set an
// existing file is replaced; otherwise it is opened (created when missing). An
// entry without a path gets a new file name, stored into *entry as well.
// A whole file (and a block written with create, or into a missing file) takes the
// place of the old one at once, so a reader or a crash sees the old file or the new
// one; a failed write leaves the old file. A block alone is rewritten in place.
// Writers of one file take its lock, one after the other.
Bool16 WriteCalibrationFile(Bool16 create, LIST_DATA* entry, const CALIB_LUT_HEADER* header,
                            const double* measured, const uint16_t* tables, const CalibFileTarget& target);

// The first free name "dat00000.clb" ... "dat99999.clb" in a folder; none when all
// are taken.
std::optional<std::filesystem::path> FindFreeCalibFileName(const std::filesystem::path& folder);

// Writes the bytes as a new file at path, a "datNNNNN.clb" name of its folder that
// was free when chosen; when another writer takes that name first, the next free
// name is taken and path says which. 0, EEXIST when no name is free any more, or
// the errno of the failed write (nothing is then left behind).
int WriteNewCalibFile(std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// The head as every reader sees it, from the first `size` bytes of a file: 0, or
// -5 when they are fewer than the file's version needs.
int32_t DecodeCalibHead(const uint8_t* bytes, size_t size, uint8_t head[kCalibHeadSize]);

// A file older than version 512 brought to the current layout in memory.
struct UpgradedCalibFile {
    std::vector<uint8_t> bytes;         // the whole new file
    uint8_t head[kCalibHeadSize] = {};  // its header and block as a reader sees them
};
// From the file's bytes, the file size the caller found and the head it read (older
// than 512): 0, -5 when fewer bytes than that size are given, -9 out of memory.
int32_t BuildUpgradedCalibFile(const uint8_t* file, size_t fileBytes, uint32_t fileSize,
                               const uint8_t head[kCalibHeadSize], UpgradedCalibFile& upgraded);

// Reads the 510-byte header and information block and applies the reading rules
// to the block: 0, -4 cannot be opened, -5 read error (a file shorter than 352 bytes).
int32_t ReadCalibHeader(const char* path, uint8_t head[kCalibHeadSize]);

// Brings a file older than version 512 to the current layout, replacing it whole.
// head holds the file's header and block as read by ReadCalibHeader and is updated
// to match (also when another process upgraded the file first).
// 0, -4 cannot be opened, -5 read error, -6 write error, -9 out of memory.
int32_t UpgradeCalibrationFile(const char* path, uint32_t fileSize, uint8_t head[kCalibHeadSize]);

}  // namespace workflow
