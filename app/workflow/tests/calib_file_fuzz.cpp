#include "calib_file_fuzz.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "workflow/calibfile/calib_file_io.h"
#include "workflow/manage/manage_commands.h"

using namespace workflow;

// The head as the list and the import read it, the completeness check of the
// import, and the upgrade of an older file; an upgrade that breaks what it was
// given aborts.
int FuzzCalibFile(const uint8_t* data, size_t size) {
    uint8_t head[kCalibHeadSize];
    if (DecodeCalibHead(data, size, head) != kCalibFileOk) return 0;
    const bool complete = IsCompleteCalibFile(head, size);
    const CALIB_INFO info = DecodeCalibInfo(head + kCalibHeaderSize);
    if (info.version >= kCalibVersion) return 0;

    UpgradedCalibFile upgraded;
    const auto fileSize = static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
    if (BuildUpgradedCalibFile(data, size, fileSize, head, upgraded) != kCalibFileOk) return 0;
    // The new file reads back as the head the upgrade hands its caller, and a
    // complete calibrated file stays complete.
    uint8_t again[kCalibHeadSize];
    if (DecodeCalibHead(upgraded.bytes.data(), upgraded.bytes.size(), again) != kCalibFileOk ||
        std::memcmp(again, upgraded.head, kCalibHeadSize) != 0)
        std::abort();
    if (complete && info.state >= kCalibStateCalibrated &&
        !IsCompleteCalibFile(upgraded.head, upgraded.bytes.size()))
        std::abort();
    return 0;
}
