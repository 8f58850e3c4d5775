// The calibration file as the colour engine reads it (little-endian): bytes 0-3 total size, 8-11
// the constant 400, 24-27 the channel count, from byte 32 per channel {table offset, ink code}; each
// table holds 256 16-bit levels in 1/16 level.

#include "engine/cm_calib.h"

#include <algorithm>

#include "engine/le_fields.h"

namespace {

constexpr uint32_t kCalibKind = 400;
constexpr size_t kTableBytes = 512;
constexpr uint32_t kLevelsPerTable = 256;
constexpr size_t kFirstTableRef = 32;
constexpr int32_t kFileFractionBits = 4;

// The entry of exactly this ink code among the record's entries.
CmLevelEntry* EntryOf(CmLevelTable* levels, int32_t inkCode) {
    for (int32_t i = 0; i < levels->entryCount && i < kCmMaxLevelEntries; ++i) {
        if (levels->entries[i].inkCode == inkCode) return &levels->entries[i];
    }
    return nullptr;
}

}  // namespace

int32_t CmCalLoadTable(CmLevelTable* levels, CmCalTable* record, const uint8_t* file, size_t length,
                       CmCalFileRule rule) {
    if (!record) return kCmCalNoMemory;
    const HtBytes bytes{file, length};
    if (!file || !bytes.Has(0, kFirstTableRef)) return kCmCalRefused;
    const uint32_t totalSize = bytes.U32(0);
    const uint32_t channels = bytes.U32(24);
    // The offsets are checked against the bytes the size field covers, and those must exist: a file
    // shorter than its size field says is torn, and is not read.
    const bool sizeFits = rule == CmCalFileRule::kExactSize ? totalSize == length : totalSize <= length;
    const bool layoutFits = rule == CmCalFileRule::kExactSize ||
                            (bytes.U32(16) == kLevelsPerTable && bytes.U32(20) == kCmCalMaxChannels);
    if (!sizeFits || !layoutFits || bytes.U32(8) != kCalibKind || channels > kCmCalMaxChannels ||
        totalSize < channels * kTableBytes + 128 || !bytes.Has(kFirstTableRef, channels * 8)) {
        return kCmCalRefused;
    }
    const HtBytes covered{file, totalSize};
    CmCalTable table{};
    table.channelCount = static_cast<int32_t>(channels);
    table.fractionBits = kFileFractionBits;
    for (uint32_t i = 0; i < channels; ++i) {
        const uint32_t offset = bytes.U32(kFirstTableRef + 8 * i);
        if (!covered.Has(offset, kTableBytes)) return kCmCalRefused;
        table.inkCodes[i] = static_cast<int32_t>(bytes.U32(kFirstTableRef + 8 * i + 4));
        for (int32_t j = 0; j < 256; ++j) table.tables[i][j] = bytes.U16(offset + 2 * j);
    }
    *record = table;
    if (levels) CmCalApplyToTables(*record, levels);
    return kCmCalApplied;
}

void CmComposeToneMap(int32_t map[256], const int32_t table[256], int32_t fractionBits) {
    const int32_t b = fractionBits;
    int32_t old[256];
    std::copy(map, map + 256, old);
    for (int32_t j = 0; j < 256; ++j) {
        const int32_t v = table[j];
        const int32_t index = std::min(v >> b, 255);
        int32_t mapped = old[index];
        if (index < 255 && old[index + 1] != old[index]) {
            const int32_t fraction = (v & ((1 << b) - 1)) << (8 - b);
            mapped += ((old[index + 1] - old[index]) * fraction) >> 8;
        }
        map[j] = mapped;
    }
}

void CmCalApplyToTables(const CmCalTable& calibration, CmLevelTable* levels) {
    for (int32_t channel = 0; channel < calibration.channelCount; ++channel) {
        CmLevelEntry* entry = EntryOf(levels, calibration.inkCodes[channel]);
        if (entry) CmComposeToneMap(entry->toneMap, calibration.tables[channel], calibration.fractionBits);
    }
}
