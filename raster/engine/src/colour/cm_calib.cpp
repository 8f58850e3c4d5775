// The calibration file as the colour engine reads it (little-endian): bytes 0-3 total size, 8-11
// the constant 400, 24-27 the channel count, from byte 32 per channel {table offset, ink code}; each
// table holds 256 16-bit levels in 1/16 level.

#include "engine/cm_calib.h"

#include <algorithm>

#include "engine/le_fields.h"

namespace {

// Checks a calibration file, copies its per-ink tables into a CmCalTable and folds them into the
// tone maps of the level-table entries with the same ink codes. CmCalFileCoveredBytes settles how
// many bytes count, and ReadCalibFile looks at those alone. The check and the load both go through
// ReadCalibFile, so they accept the same files. Folding changes the tone maps in place, so
// applying one calibration twice compounds it.
constexpr uint32_t kCalibKind = 400;
constexpr size_t kTableBytes = 512;
constexpr uint32_t kLevelsPerTable = 256;
constexpr uint32_t kValueBits = 12;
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

size_t CmCalFileCoveredBytes(const uint8_t* file, size_t length) {
    const HtBytes bytes{file, length};
    if (!file || !bytes.Has(0, kFirstTableRef)) return 0;
    const uint64_t totalSize = bytes.U32(0);
    // The product is taken in 64 bits, so a huge channel count cannot wrap to a small minimum.
    // Four channels need 4 * 512 + 128 = 2176 bytes.
    const uint64_t least = uint64_t{bytes.U32(24)} * kTableBytes + 128;
    return totalSize <= length && totalSize >= least ? static_cast<size_t>(totalSize) : 0;
}

namespace {

// The header and table references of the covered bytes, read into table when it is given.
bool ReadCalibFile(const uint8_t* file, size_t length, CmCalTable* table) {
    const HtBytes covered{file, CmCalFileCoveredBytes(file, length)};
    if (covered.size == 0) return false;
    const uint32_t channels = covered.U32(24);
    if (covered.U32(8) != kCalibKind || covered.U32(16) != kLevelsPerTable || covered.U32(20) != kValueBits ||
        channels > kCmCalMaxChannels || !covered.Has(kFirstTableRef, channels * 8)) {
        return false;
    }
    // All offsets are checked before table is written, so a refused file leaves it untouched.
    for (uint32_t i = 0; i < channels; ++i) {
        if (!covered.Has(covered.U32(kFirstTableRef + 8 * i), kTableBytes)) return false;
    }
    if (!table) return true;
    table->channelCount = static_cast<int32_t>(channels);
    table->fractionBits = kFileFractionBits;
    for (uint32_t i = 0; i < channels; ++i) {
        const uint32_t offset = covered.U32(kFirstTableRef + 8 * i);
        table->inkCodes[i] = static_cast<int32_t>(covered.U32(kFirstTableRef + 8 * i + 4));
        for (int32_t j = 0; j < 256; ++j) table->tables[i][j] = covered.U16(offset + 2 * j);
    }
    return true;
}

}  // namespace

bool CmCalFileUsable(const uint8_t* file, size_t length) {
    return ReadCalibFile(file, length, nullptr);
}

int32_t CmCalLoadTable(CmLevelTable* levels, CmCalTable* record, const uint8_t* file, size_t length) {
    if (!record) return kCmCalNoMemory;
    // Reading into a local keeps the caller's record unchanged when the file is refused.
    CmCalTable table{};
    if (!ReadCalibFile(file, length, &table)) return kCmCalRefused;
    *record = table;
    if (levels) CmCalApplyToTables(*record, levels);
    return kCmCalApplied;
}

// The old map is read at the calibrated position, between two entries if need be. With
// fractionBits 4 and table[j] = 296 the index is 18 and the fraction 8 << 4 = 128, half way from
// old[18] to old[19]. It needs fractionBits from 0 to 8 and table values that are not negative.
void CmComposeToneMap(int32_t map[256], const int32_t table[256], int32_t fractionBits) {
    const int32_t b = fractionBits;
    int32_t old[256];
    // A lookup can land on an entry the loop has already replaced, so lookups go to a copy.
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
        // An ink without an entry in the level table is passed over without an error.
        if (entry) CmComposeToneMap(entry->toneMap, calibration.tables[channel], calibration.fractionBits);
    }
}
