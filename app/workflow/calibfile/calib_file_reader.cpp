// Reading the head of a calibration file and upgrading files of older versions.

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "calibfile/file_handle.h"
#include "common/strings.h"
#include "workflow/calibfile/calib_file_io.h"

namespace workflow {
namespace {

// Older files have a 192-byte block: the data began 158 bytes earlier.
inline constexpr uint32_t kUpgradeShift = kCalibHeadSize - kCalibOldHeadSize;

void StoreHead(const CALIB_LUT_HEADER& header, const CALIB_INFO& info, uint8_t head[kCalibHeadSize]) {
    EncodeCalibHeader(header, head);
    EncodeCalibInfo(info, head + kCalibHeaderSize);
}

}  // namespace

int32_t ReadCalibHeader(const char* path, uint8_t head[kCalibHeadSize]) {
    FileHandle file(path, O_RDONLY);
    if (!file.ok()) return kCalibFileCannotOpen;
    std::memset(head, 0, kCalibHeadSize);
    const ssize_t got = file.ReadAt(head, kCalibHeadSize, 0);
    if (got < static_cast<ssize_t>(kCalibOldHeadSize)) return kCalibFileReadError;
    CALIB_INFO info = DecodeCalibInfo(head + kCalibHeaderSize);
    if (info.version >= kCalibVersion && got < static_cast<ssize_t>(kCalibHeadSize))
        return kCalibFileReadError;
    ApplyCalibReadingRules(info);
    EncodeCalibInfo(info, head + kCalibHeaderSize);
    return kCalibFileOk;
}

int32_t UpgradeCalibrationFile(const char* path, uint32_t fileSize, uint8_t head[kCalibHeadSize]) {
    FileHandle file(path, O_RDWR);
    if (!file.ok()) return kCalibFileCannotOpen;
    CALIB_LUT_HEADER header = DecodeCalibHeader(head);
    CALIB_INFO info = DecodeCalibInfo(head + kCalibHeaderSize);
    if (info.version >= kCalibVersion) return kCalibFileOk;

    std::vector<uint8_t> data;
    if (info.state >= kCalibStateCalibrated) {
        if (fileSize < kCalibOldHeadSize) return kCalibFileReadError;
        try {
            data.resize(fileSize - kCalibOldHeadSize);
        } catch (const std::bad_alloc&) {
            return kCalibFileOutOfMemory;
        }
        if (file.ReadAt(data.data(), data.size(), kCalibOldHeadSize) != static_cast<ssize_t>(data.size()))
            return kCalibFileReadError;
        header.totalSize += kUpgradeShift;
        // The channel count comes from the file: never beyond the sixteen pairs.
        const uint32_t channels = std::min<uint32_t>(header.channelCount, kCalibMaxTables);
        for (uint32_t i = 0; i < channels; ++i) header.tables[i].offset += kUpgradeShift;
    }

    // An old block holds no precision dates, so only the print and calibration
    // dates move.
    ConvertCalibDates(info, LocalToUtcDateTime);
    uint8_t block[kCalibInfoSize];
    EncodeCalibInfo(info, block);
    std::memset(block + kCalibOldInfoSize, 0, kCalibInfoSize - kCalibOldInfoSize);
    info = DecodeCalibInfo(block);
    info.version = kCalibVersion;
    if (StrICmp(info.deviceName, "i1") == 0) StrCpyS(info.deviceName, sizeof info.deviceName, "Eye-One");

    StoreHead(header, info, head);
    if (!file.WriteAt(head, kCalibHeadSize, 0) || !file.WriteAt(data.data(), data.size(), kCalibHeadSize))
        return kCalibFileWriteError;

    ConvertCalibDates(info, UtcToLocalDateTime);
    StoreHead(header, info, head);
    return kCalibFileOk;
}

}  // namespace workflow
