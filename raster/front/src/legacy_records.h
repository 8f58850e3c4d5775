#pragma once
// The job records of the two older entry points, MakePrnFile (version 0x100) and
// MakePrnFile2 (version 0x110): the paths and the integers of PRNFILE_INFO up to
// the bi-directional flag, and in the later one the flags after them.

#include <cstddef>
#include <cstdint>

#include "common/prnfile_info.h"

struct PRNFILE_INFO_V100 {
    char inputPath[kPrnPathSize];
    char prnFilePath[kPrnPathSize];
    int32_t hResolution;
    int32_t vResolution;
    int32_t mediaId;
    int32_t blackInk;
    uint32_t expand;
    int32_t hConversion;
    int32_t autoCut;
    int32_t paperCode;
    int32_t topMargin;
    int32_t leftMargin;
    int32_t biDirectional;
};

struct PRNFILE_INFO_V110 {
    PRNFILE_INFO_V100 base;
    uint32_t flags;
};

static_assert(sizeof(PRNFILE_INFO_V100) == 2092);
static_assert(sizeof(PRNFILE_INFO_V110) == 2096);
static_assert(offsetof(PRNFILE_INFO_V100, hResolution) == offsetof(PRNFILE_INFO, hResolution));
static_assert(offsetof(PRNFILE_INFO_V100, biDirectional) == offsetof(PRNFILE_INFO, biDirectional));
static_assert(offsetof(PRNFILE_INFO_V110, flags) == offsetof(PRNFILE_INFO, flags));

inline constexpr uint16_t kPrnVersionV100 = 0x100;
inline constexpr uint16_t kPrnVersionV110 = 0x110;

// Widens an older record into a zeroed PRNFILE_INFO of the given version.
PRNFILE_INFO WidenLegacyRecord(const PRNFILE_INFO_V100& record, uint32_t flags, uint16_t version);
