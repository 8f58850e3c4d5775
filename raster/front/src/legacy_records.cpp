#include "legacy_records.h"

#include <cstring>

#include "common/strings.h"

PRNFILE_INFO WidenLegacyRecord(const PRNFILE_INFO_V100& record, uint32_t flags, uint16_t version) {
    PRNFILE_INFO info;
    std::memset(&info, 0, sizeof info);
    StrNCpyS(info.inputPath, sizeof info.inputPath, record.inputPath, sizeof record.inputPath);
    StrNCpyS(info.prnFilePath, sizeof info.prnFilePath, record.prnFilePath, sizeof record.prnFilePath);
    // The eleven integers sit at the same offsets in both records.
    std::memcpy(&info.hResolution, &record.hResolution,
                offsetof(PRNFILE_INFO_V100, biDirectional) + sizeof record.biDirectional -
                    offsetof(PRNFILE_INFO_V100, hResolution));
    info.flags = flags;
    info.version = version;
    return info;
}
