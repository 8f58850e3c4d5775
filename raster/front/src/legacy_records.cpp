#include "legacy_records.h"

#include <cstring>

PRNFILE_INFO WidenLegacyRecord(const PRNFILE_INFO_V100& record, uint32_t flags, uint16_t version) {
    PRNFILE_INFO info;
    std::memset(&info, 0, sizeof info);
    // The paths are copied whole: a path without its terminator stays without it, so
    // that the job check refuses it rather than printing to a cut path.
    std::memcpy(info.inputPath, record.inputPath, sizeof info.inputPath);
    std::memcpy(info.prnFilePath, record.prnFilePath, sizeof info.prnFilePath);
    // The eleven integers sit at the same offsets in both records.
    std::memcpy(&info.hResolution, &record.hResolution,
                offsetof(PRNFILE_INFO_V100, biDirectional) + sizeof record.biDirectional -
                    offsetof(PRNFILE_INFO_V100, hResolution));
    info.flags = flags;
    info.version = version;
    return info;
}
