// The per-ink dot tables of method 1: each ink's dot-size amounts from the colour table's level
// table, remapped through the ink's tone map, normalised to 4080 for a full dot and made cumulative
// for two-bit output.

#include <algorithm>

#include "engine/ht1_method.h"
#include "engine/status.h"

namespace {

// Turns a colour table's dot amounts into the level tables and dot records of each ink in an ink
// set. For one ink after another, Ht1BuildDotTables finds the slot, has CopyInkLevels read and
// remap the amounts, scales them with NormaliseLevels and writes the records. The order matters,
// because the records are sums of the scaled amounts. One scratch table serves the inks in turn.
constexpr int32_t kFullDot = 4080;

struct Triple {
    int32_t amount[3];
};

// The first three amounts of each level of the ink's table, remapped through the entry's tone map.
int32_t CopyInkLevels(const CmLevelTable& levels, int32_t inkId, int32_t out[256][8], Triple* work,
                      int32_t* maxLevel) {
    const CmLevelEntry* entry = nullptr;
    for (int32_t e = 0; e < std::min(levels.entryCount, kCmMaxLevelEntries); ++e) {
        if (levels.entries[e].inkCode == inkId) {
            entry = &levels.entries[e];
            break;
        }
    }
    if (!entry || entry->tableNumber < 0 ||
        entry->tableNumber >= std::min(levels.tableCount, kCmMaxLevelTables)) {
        return kHtBadData;
    }
    const CmDotTable& table = levels.tables[entry->tableNumber];
    if (table.maxLevel <= 0) return kHtBadData;
    *maxLevel = table.maxLevel;
    const int32_t n = std::clamp(table.amountCount, 0, kCmAmountSlots);
    for (int32_t j = 0; j < 256; ++j) {
        std::fill(out[j], out[j] + 8, 0);
        for (int32_t k = 0; k < n; ++k) out[j][k] = table.amounts[j][k];
        // The remap below overwrites out while still reading neighbouring levels, so it reads from
        // this copy. Amounts after the third stay as copied, neither remapped nor scaled.
        for (int32_t k = 0; k < 3; ++k) work[j].amount[k] = out[j][k];
    }
    for (int32_t j = 0; j < 256; ++j) {
        const int32_t v = entry->toneMap[j];
        // The tone map value is a level in 1/256 steps: 640 is level 2 and fraction 128, so
        // amounts 100 and 200 at levels 2 and 3 give 150. Level 255 has no upper neighbour and is
        // taken as it is.
        const int32_t s = std::clamp(v / 256, 0, 255);
        const int32_t f = v % 256;
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t low = work[s].amount[k];
            out[j][k] = f != 0 && s < 255 ? low + (((work[s + 1].amount[k] - low) * f + 127) >> 8) : low;
        }
    }
    return kHtOk;
}

// Rounds to nearest: amount 333 of 1000 becomes 1359. CopyInkLevels has already refused a maxLevel
// of 0 or less, which the division relies on.
void NormaliseLevels(int32_t levels[256][8], int32_t maxLevel) {
    if (maxLevel == kFullDot) return;
    for (int32_t j = 0; j < 256; ++j) {
        for (int32_t k = 0; k < 3; ++k) levels[j][k] = (levels[j][k] * kFullDot + maxLevel / 2) / maxLevel;
    }
}

}  // namespace

// Several ids share a slot; two such ids in one ink set would write the same tables, and the later
// would win. Unknown ids give -1.
int32_t Ht1InkSlot(int32_t inkId) {
    switch (inkId) {
        case 0:
        case 1:
        case 2:
        case 3:
            return inkId;
        case 4:
        case 8:
            return 4;
        case 5:
        case 9:
            return 5;
        case 6:
        case 7:
        case 10:
            return 6;
        case 11:
        case 13:
            return 7;
        default:
            return -1;
    }
}

int32_t Ht1BuildDotTables(Ht1State* state, const CmLevelTable& levels, int32_t inkSetType, int32_t bits) {
    if (bits != 1 && bits != 2) return kHtBadArgument;
    int32_t ids[8];
    const int32_t count = HtInkSetCount(inkSetType);
    if (count > 8 || HtInkSetChannels(ids, 8, inkSetType) != 0) return kHtBadArgument;

    MemHandle workHandle{};
    int32_t status = kHtOk;
    auto* work = static_cast<Triple*>(HtAllocLocked(&workHandle, &status, 256 * sizeof(Triple), 0));
    if (!work) return status;
    for (int32_t i = 0; i < count && status == kHtOk; ++i) {
        const int32_t slot = Ht1InkSlot(ids[i]);
        if (slot < 0 || slot >= kHt1TableSlots) {
            status = kHtBadData;
            break;
        }
        int32_t(*levelTable)[8] = state->inkLevelTables[slot];
        int32_t maxLevel = 0;
        status = CopyInkLevels(levels, ids[i], levelTable, work, &maxLevel);
        if (status != kHtOk) break;
        NormaliseLevels(levelTable, maxLevel);
        for (int32_t j = 0; j < 256; ++j) {
            const int32_t a = levelTable[j][0];
            const int32_t b = levelTable[j][1];
            const int32_t c = levelTable[j][2];
            // For two bits, amounts 1000, 500 and 200 become 1700, 700 and 200. One-bit output
            // uses the first amount alone.
            const Ht1LevelRecord record = bits == 1
                                              ? Ht1LevelRecord{a, a, a, a, a, a}
                                              : Ht1LevelRecord{a + b + c, b + c, c, a + b + c, b + c, c};
            state->dotTables[slot][1][j] = record;
        }
    }
    // Reached after a failed ink too, so the scratch table is released; the earlier error outranks
    // the one from freeing. Slots filled before the failure keep their new contents.
    const int32_t freed = HtFreeHandle(workHandle);
    return status != kHtOk ? status : freed;
}
