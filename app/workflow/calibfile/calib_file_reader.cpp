// Reading the head of a calibration file and upgrading files of older versions.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "calibfile/file_handle.h"
#include "common/strings.h"
#include "platform/atomic_file.h"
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

// Head is cleared first, so a file too short even for the old layout leaves it all zero.
int32_t DecodeCalibHead(const uint8_t* bytes, size_t size, uint8_t head[kCalibHeadSize]) {
    std::memset(head, 0, kCalibHeadSize);
    if (size < kCalibOldHeadSize) return kCalibFileReadError;
    // An old file may end before the size of the new head; the bytes it lacks stay zero.
    std::memcpy(head, bytes, std::min(size, kCalibHeadSize));
    CALIB_INFO info = DecodeCalibInfo(head + kCalibHeaderSize);
    // The version can be judged only after decoding. Only a file of the current version must fill
    // the whole new head.
    if (info.version >= kCalibVersion && size < kCalibHeadSize) return kCalibFileReadError;
    // The rules work on the decoded block, which is then encoded again, so head can differ from
    // the bytes on disk.
    ApplyCalibReadingRules(info);
    EncodeCalibInfo(info, head + kCalibHeaderSize);
    return kCalibFileOk;
}

int32_t ReadCalibHeader(const char* path, uint8_t head[kCalibHeadSize]) {
    FileHandle file(path, O_RDONLY);
    if (!file.ok()) return kCalibFileCannotOpen;
    uint8_t bytes[kCalibHeadSize];
    const ssize_t got = file.ReadAt(bytes, sizeof bytes, 0);
    if (got < 0) {
        std::memset(head, 0, kCalibHeadSize);
        return kCalibFileReadError;
    }
    return DecodeCalibHead(bytes, static_cast<size_t>(got), head);
}

// Makes two results from one old file: upgraded.bytes, the whole new file with UTC dates, and
// upgraded.head, the same head with local dates for the caller.
int32_t BuildUpgradedCalibFile(const uint8_t* file, size_t fileBytes, uint32_t fileSize,
                               const uint8_t head[kCalibHeadSize], UpgradedCalibFile& upgraded) {
    CALIB_LUT_HEADER header = DecodeCalibHeader(head);
    CALIB_INFO info = DecodeCalibInfo(head + kCalibHeaderSize);

    size_t dataSize = 0;
    if (info.state >= kCalibStateCalibrated) {
        // The first test keeps the unsigned subtraction below from wrapping; the second keeps the
        // final copy inside the buffer. Below the calibrated state no data is taken over, and the
        // new file is the head alone.
        if (fileSize < kCalibOldHeadSize || fileBytes < fileSize) return kCalibFileReadError;
        dataSize = fileSize - kCalibOldHeadSize;
        header.totalSize += kUpgradeShift;
        // The channel count comes from the file: never beyond the sixteen pairs.
        const uint32_t channels = std::min<uint32_t>(header.channelCount, kCalibMaxTables);
        for (uint32_t i = 0; i < channels; ++i) header.tables[i].offset += kUpgradeShift;
    }

    // An old block holds no precision dates, so only the print and calibration
    // dates move.
    ConvertCalibDates(info, LocalToUtcDateTime);
    // In an old file the data starts right after the shorter block, so the tail of this block was
    // decoded from table bytes. Encoding, clearing the part past the old size and decoding again
    // resets those fields to zero.
    uint8_t block[kCalibInfoSize];
    EncodeCalibInfo(info, block);
    std::memset(block + kCalibOldInfoSize, 0, kCalibInfoSize - kCalibOldInfoSize);
    info = DecodeCalibInfo(block);
    info.version = kCalibVersion;
    if (StrICmp(info.deviceName, "i1") == 0) StrCpyS(info.deviceName, sizeof info.deviceName, "Eye-One");

    try {
        upgraded.bytes.assign(kCalibHeadSize + dataSize, 0);
    } catch (const std::bad_alloc&) {
        return kCalibFileOutOfMemory;
    }
    StoreHead(header, info, upgraded.bytes.data());
    if (dataSize > 0) std::memcpy(upgraded.bytes.data() + kCalibHeadSize, file + kCalibOldHeadSize, dataSize);

    // This must follow the StoreHead into upgraded.bytes, which needs the UTC dates.
    ConvertCalibDates(info, UtcToLocalDateTime);
    StoreHead(header, info, upgraded.head);
    return kCalibFileOk;
}

// Head is input and output: it is replaced only on success or when the file proves to be upgraded
// already, so after an error the caller still has what it passed in.
int32_t UpgradeCalibrationFile(const char* path, uint32_t fileSize, uint8_t head[kCalibHeadSize]) {
    // Opening for writing is only a probe; the temporary handle closes at the end of the
    // condition, before the lock is taken.
    if (!FileHandle(path, O_RDWR).ok()) return kCalibFileCannotOpen;
    if (DecodeCalibInfo(head + kCalibHeaderSize).version >= kCalibVersion) return kCalibFileOk;

    // Read again under the lock: another process may have upgraded the file since
    // the caller read its head, and its bytes must not be shifted a second time.
    platform::FileLock lock(path);
    if (!lock.held()) return kCalibFileWriteError;
    std::vector<uint8_t> bytes;
    try {
        const int error = platform::ReadWholeFile(path, bytes);
        if (error == ENOENT) return kCalibFileCannotOpen;
        if (error != 0) return kCalibFileReadError;
    } catch (const std::bad_alloc&) {
        return kCalibFileOutOfMemory;
    }
    uint8_t current[kCalibHeadSize];
    if (DecodeCalibHead(bytes.data(), bytes.size(), current) != kCalibFileOk) return kCalibFileReadError;
    if (DecodeCalibInfo(current + kCalibHeaderSize).version >= kCalibVersion) {
        std::memcpy(head, current, kCalibHeadSize);
        return kCalibFileOk;
    }

    UpgradedCalibFile upgraded;
    const int32_t result = BuildUpgradedCalibFile(bytes.data(), bytes.size(), fileSize, head, upgraded);
    if (result != kCalibFileOk) return result;
    // The new bytes replace the file as a whole, because the data moves to a new offset and a
    // half-finished rewrite would leave offsets and data disagreeing.
    if (platform::WriteFileAtomically(path, upgraded.bytes.data(), upgraded.bytes.size()) != 0)
        return kCalibFileWriteError;
    std::memcpy(head, upgraded.head, kCalibHeadSize);
    return kCalibFileOk;
}

}  // namespace workflow
