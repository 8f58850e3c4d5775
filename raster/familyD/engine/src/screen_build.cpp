// The dot patterns of the screen: the colour table's level tables copied and made cumulative, and
// for every level table and sub-cell the patterns of the levels with the table from level to pattern.

#include <algorithm>
#include <cstring>

#include "engine/status.h"
#include "fd_engine/screen.h"

namespace familyd {

namespace {

// Inks an ink-set type needs in the level-table record; an empty list marks a type the screen refuses.
struct RequiredInks {
    int32_t count;
    int32_t ids[8];
};
RequiredInks Required(int32_t type) {
    switch (type) {
        case 0:
            return {1, {0}};
        case 1:
        case 11:
            return {4, {0, 1, 2, 3}};
        case 3:
            return {6, {0, 1, 2, 3, 4, 5}};
        case 7:
            return {7, {0, 1, 2, 3, 8, 9, 10}};
        case 8:
            return {6, {0, 1, 2, 3, 8, 9}};
        case 9:
            return {8, {0, 1, 2, 3, 4, 5, 7, 11}};
        case 10:
            return {8, {1, 2, 3, 8, 9, 10, 12, 13}};
        case 12:
            return {7, {0, 1, 2, 3, 8, 10, 14}};
        case 14:
            return {8, {1, 2, 3, 8, 10, 12, 13, 14}};
        default:
            // Types 2, 4, 5, 6 and 13 end here. Type 13 passes Ht1InkSetAccepted, so the
            // level-table check is where it is turned down.
            return {0, {}};
    }
}

bool ValidTotal(int32_t total) {
    return total == 4080 || total == 65280 || total == 65535;
}

// 2^(2c) - 1 in 32 bits: the two-bit codes of c ranks.
uint32_t Ones(int32_t c) {
    // Shifting a 32-bit value by 32 is undefined in C++, hence the separate case from 16 ranks on;
    // c = 3 gives 63.
    return c >= 16 ? 0xFFFFFFFFu : (1u << (2 * c)) - 1u;
}
// The counts come from five-bit fields, so 2 * c can reach 62, where a plain shift would be
// undefined.
uint32_t ShiftLeft(uint32_t v, int32_t bits) {
    return bits >= 32 ? 0 : v << bits;
}

// Packs how many pixels print at each dot size into five-bit fields: the total in bits 0 to 4,
// then one field a size, smallest first. Thresholds 10, 20, 30, 40 with r = {35, 15, 5} and kind 0
// add 1025, 33 and 33, which is 1091: total 3, two small dots, one middle dot.
uint32_t Signature(const SubcellInput& in, const int32_t* r, const int32_t* extras, int32_t extraCount) {
    uint32_t s = 0;
    for (int32_t i = 0; i < in.pixels; ++i) {
        const int32_t t = in.thresholds[i];
        // Stopping here relies on thresholds in ascending order and on r being cumulative, so that
        // r[0] is the largest entry.
        if (t >= r[0]) break;
        switch (in.kind) {
            case 2:
                s += 33;
                break;
            case 0:
                s += t < r[2] ? 32769u : t < r[1] ? 1025u : 33u;
                break;
            default:
                s += t < r[4] ? 33554433u : t < r[3] ? 1048577u : t < r[2] ? 32769u : t < r[1] ? 1025u : 33u;
        }
    }
    // Extra steps raise the total alone: they change which dot order is chosen without adding a
    // dot.
    for (int32_t k = 0; k < extraCount && extras[k] < r[0]; ++k) ++s;
    return s;
}

// Turns the counts of a signature back into dots. The ranks are dealt out from the largest size
// down, then each pixel looks up the size belonging to its rank; the first pixel ends up in the
// highest bits used.
uint32_t PatternOf(const SubcellInput& in, uint32_t signature) {
    const int32_t c1 = (signature >> 5) & 31, c2 = (signature >> 10) & 31, c3 = (signature >> 15) & 31;
    uint32_t order = in.orderWord;
    const int32_t total = signature & 31;
    // The total picks the order word, so the arrangement of pixels can change from one step to the
    // next.
    if (in.dotOrder && total > 0) order = in.dotOrder[total - 1];
    uint32_t x = 0;
    if (in.kind != 2) {
        // Two bits a rank, with the largest size at rank 0. With c1 = 2, c2 = 1 and c3 = 0 this is
        // (5 << 2) + 2 = 22, so rank 0 gets code 2, ranks 1 and 2 get code 1 and the rest 0.
        x = ShiftLeft(ShiftLeft(Ones(c1) & 0x55555555u, 2 * c2) + (Ones(c2) & 0xAAAAAAAAu), 2 * c3) + Ones(c3);
        if (in.kind == 1) {
            const int32_t c4 = (signature >> 20) & 31, c5 = (signature >> 25) & 31;
            // The two largest sizes need a third and fourth code bit, kept 16 bits higher: c4
            // ranks get low code 3 with high code 1, c5 ranks low code 3 with high code 2.
            x = ShiftLeft(x, 2 * c4) + Ones(c4) + ShiftLeft(Ones(c4) & 0x5555u, 16);
            x = ShiftLeft(x, 2 * c5) + Ones(c5) + ShiftLeft(Ones(c5) & ~0x5555u, 16);
        }
    }
    // Width of one rank in the order word; it has to match the codeWidth with which
    // Ht1BuildScreens packs that word.
    const int32_t shift = in.pixels == 4 ? 2 : in.pixels == 8 ? 3 : 4;
    uint32_t low = 0, high = 0;
    for (int32_t p = 0; p < in.pixels; ++p) {
        const int32_t rank = static_cast<int32_t>(order & static_cast<uint32_t>(in.pixels - 1));
        order >>= shift;
        if (in.kind == 2) {
            low = low << 1 | (rank < c1 ? 1u : 0u);
            continue;
        }
        // Picks the low code and, 16 bits above it, the high code of the same rank in one step.
        const uint32_t v = (x >> (2 * rank)) & 0x30003u;
        low = low << 2 | (v & 3u);
        high = high << 2 | (v >> 16);
    }
    return high << 16 | low;
}

}  // namespace

// Several inks share a slot: 0 and 12 use slot 0, 4 and 8 slot 4, 5, 9 and 14 slot 5, 6, 7 and 10
// slot 6, 11 and 13 slot 7. A set holding two inks of one slot would keep just the later one.
int32_t Ht1InkSlot(int32_t inkId) {
    static constexpr int32_t kSlots[15] = {0, 1, 2, 3, 4, 5, 6, 6, 4, 5, 6, 7, 0, 7, 5};
    return inkId >= 0 && inkId < 15 ? kSlots[inkId] : -1;
}

int32_t Ht1CheckLevelTables(const CmLevelTable& record, int32_t inkSetType, int32_t outputBits) {
    // The state holds eight screens: more level tables than that are refused here.
    if (record.entryCount < 0 || record.entryCount > kCmMaxLevelEntries || record.tableCount < 0 ||
        record.tableCount > kMaxScreens) {
        return kHtBadArgument;
    }
    bool present[256] = {};
    // The mask keeps the index inside the array whatever code the record holds.
    for (int32_t i = 0; i < record.entryCount; ++i) present[record.entries[i].inkCode & 255] = true;
    const RequiredInks required = Required(inkSetType);
    if (required.count == 0) return kHtBadData;
    for (int32_t i = 0; i < required.count; ++i) {
        if (!present[required.ids[i]]) return kHtBadData;
    }
    for (int32_t i = 0; i < record.entryCount; ++i) {
        const CmLevelEntry& entry = record.entries[i];
        if (entry.tableNumber < 0 || entry.tableNumber >= record.tableCount) return kHtBadArgument;
        const CmDotTable& table = record.tables[entry.tableNumber];
        if (!ValidTotal(table.maxLevel)) return kHtBadData;
        const int32_t dots = table.amountCount;
        if (inkSetType == 11) {
            const int32_t id = entry.inkCode;
            // In this set inks 0 and 3 need three dot amounts and inks 1 and 2 need five; another
            // ink makes the record invalid.
            if ((id == 0 || id == 3) ? dots != 3 : (id == 1 || id == 2) ? dots != 5 : true) return kHtBadData;
        } else if ((outputBits == 1 && dots != 1) || (outputBits == 2 && dots != 3)) {
            return kHtBadData;
        }
    }
    return kHtOk;
}

// Scales with rounding to nearest: 2040 of 4080 scaled to 255 is (2040 * 255 + 2040) / 4080 = 128.
// Equal totals return at once, so values are then not clamped either.
int32_t Ht1RescaleLevels(int32_t (*levels)[8], int32_t dotCount, int32_t from, int32_t to) {
    if (from == to) return kHtOk;
    if (from <= 0 || to < 0) return kHtBadData;
    // The largest possible numerator must fit 32 bits, otherwise the scaling is refused.
    const uint64_t top = static_cast<uint64_t>(from) * static_cast<uint32_t>(to) + static_cast<uint32_t>(from) / 2;
    if (top > 0xFFFFFFFFu) return kHtBadData;
    for (int32_t v = 0; v < 256; ++v) {
        for (int32_t j = 0; j < dotCount && j < 8; ++j) {
            const uint64_t value = static_cast<uint32_t>(std::clamp(levels[v][j], 0, from));
            levels[v][j] = static_cast<int32_t>((value * static_cast<uint32_t>(to) + from / 2) / from);
        }
    }
    return kHtOk;
}

// Must run once on freshly copied tables, since a second run would scale and accumulate again.
int32_t Ht1RescaleInkLevels(LevelTables* tables, int32_t to) {
    for (int32_t t = 0; t < tables->tableCount; ++t) {
        LevelTable& table = tables->tables[t];
        if (int32_t status = Ht1RescaleLevels(table.levels, table.dotCount, table.total, to)) return status;
        for (auto& record : table.levels) {
            // Summing from the back makes each entry the amount of its own size and all larger
            // ones: {10, 20, 30} becomes {60, 50, 30}. Signature depends on this falling order.
            for (int32_t j = table.dotCount - 2; j >= 0; --j) record[j] += record[j + 1];
        }
    }
    return kHtOk;
}

// Validates the first colour table's record before copying, so the counts fit the state's arrays.
// The screen's levelTotal must already be set, as the copied levels are scaled to it.
int32_t Ht1CopyLevelTables(Ht1Object* object, LevelTables* out) {
    const CmLevelTable& record = object->tables[0].levelTable;
    if (int32_t status = Ht1CheckLevelTables(record, object->param.inkSetType, object->param.outputBits))
        return status;
    out->tableCount = record.tableCount;
    out->inkCount = record.entryCount;
    out->further = record.blockKind;
    // -1 marks a slot without an ink, and SetupScreens passes that value on to the screen.
    std::fill(std::begin(out->slotTable), std::end(out->slotTable), -1);
    for (int32_t i = 0; i < record.entryCount; ++i) {
        const int32_t slot = Ht1InkSlot(record.entries[i].inkCode);
        if (slot < 0) return kHtBadData;
        out->slotTable[slot] = record.entries[i].tableNumber;
    }
    for (int32_t t = 0; t < record.tableCount; ++t) {
        const CmDotTable& from = record.tables[t];
        LevelTable& to = out->tables[t];
        to.total = from.maxLevel;
        to.dotCount = std::clamp(from.amountCount, 0, kCmAmountSlots);
        std::memcpy(to.dotValues, from.totals, sizeof to.dotValues);
        std::memcpy(to.levels, from.amounts, sizeof to.levels);
    }
    if (int32_t status = Ht1RescaleInkLevels(out, object->state->screen.levelTotal)) return status;
    std::memcpy(out->inks, record.entries, sizeof(CmLevelEntry) * record.entryCount);
    return kHtOk;
}

int32_t Ht1CheckPlan(const Ht1Object& object) {
    // The main resource and the phases are required; the dot order is optional.
    const CmTable& table = object.tables[0];
    if (table.yoskDither < 0 || table.yoskVinfo < 0) return kHtBadData;
    return object.state->screen.reserved1 == 0 ? kHtOk : kHtBadData;
}

// Lists the distinct patterns of one sub-cell over the levels and the last level of each. It
// probes every second level and steps back by one when the signature has grown, so about half the
// signatures are computed. Signatures are compared as numbers, which relies on them not falling as
// the level rises.
int32_t Ht1BuildSubcellPatterns(const SubcellInput& in, SubcellPatterns* out) {
    int32_t extras[512];
    int32_t extraCount = 0;
    if (in.dotOrder) {
        for (int32_t i = 0; i < in.pixels; ++i) {
            const int32_t e = in.extraSteps[i];
            const int32_t next = i + 1 < in.pixels ? in.thresholds[i + 1] : in.levelTotal - 1;
            for (int32_t k = 1; k <= e && extraCount < 512; ++k) {
                // Spreads e extra steps evenly between neighbouring thresholds: from 100 to 200
                // with e = 3 they are 125, 150 and 175. The last pixel uses levelTotal - 1 as its
                // upper neighbour.
                extras[extraCount++] = (in.thresholds[i] * (e + 1 - k) + next * k) / (e + 1);
            }
        }
    }
    auto signature = [&](int32_t v) { return Signature(in, in.levels[v], extras, extraCount); };
    uint32_t signatures[256];
    int32_t m = 1;
    // The first pattern is taken as blank without computing a signature for level 0.
    signatures[0] = 0;
    uint32_t last = 0, remembered = 0;
    enum { kNormal, kBack, kFinal } mode = kNormal;
    const int32_t top = in.topLevel;
    for (int32_t v = 2; v <= top;) {
        const uint32_t s = signature(v);
        if (mode == kNormal) {
            if (s > last) {
                remembered = s;
                mode = kBack;
                // The growth may have begun on the skipped level. If the signature first grows at
                // level 5, the probe at 6 sees it and the look back at 5 confirms it, so the
                // previous pattern ends at 4.
                --v;
                continue;
            }
        } else {
            if (s <= last) {
                if (mode == kFinal) break;
                // The skipped level still had the old signature, so the new pattern starts at the
                // level probed before, whose signature was remembered.
                ++v;
                last = remembered;
            } else {
                last = s;
            }
            mode = kNormal;
            if (m >= 256) return kHtBadData;
            // Closes the previous pattern. The last pattern gets no entry here, and StorePatterns
            // lets it run to level 255.
            out->lastLevel[m - 1] = v - 1;
            signatures[m++] = last;
        }
        // A further step of two would jump over the top level, so v is arranged to land on it, and
        // kFinal tests it without stepping back.
        if (v == top - 1) {
            --v;
            mode = kFinal;
        }
        v += 2;
    }
    out->count = m;
    for (int32_t k = 0; k < m; ++k) out->patterns[k] = k == 0 ? 0 : PatternOf(in, signatures[k]);
    return kHtOk;
}

namespace {

// Sizes and shares out the two buffers from the level tables' dot counts, then works out the
// phases. With 4 sub-cells and capacities 32 and 48, the second table's patterns begin at word 128
// of 320.
int32_t SetupScreens(Ht1Object* object) {
    Screen& screen = object->state->screen;
    const LevelTables& levels = object->state->levelTables;
    screen.screenCount = levels.tableCount;
    screen.inkCount = std::min(levels.inkCount, kInkSlots);
    // Slots without an ink receive -1 as their screen.
    for (int32_t slot = 0; slot < kInkSlots; ++slot) screen.inks[slot].screen = levels.slotTable[slot];
    int32_t patternWords = 0;
    for (int32_t t = 0; t < screen.screenCount; ++t) {
        ScreenTable& table = screen.screens[t];
        switch (levels.tables[t].dotCount) {
            case 3:
                table.kind = 0, table.capacity = 32;
                break;
            case 5:
                table.kind = 1, table.capacity = 48;
                break;
            case 1:
                table.kind = 2, table.capacity = 32;
                break;
            default:
                return kHtBadArgument;
        }
        patternWords += table.capacity * screen.subcells;
    }
    const int32_t s = screen.subcells;
    if (int32_t status = HtAllocBuffer(&Slot(object, kSlotLevelToPattern), screen.screenCount * s * 256, 1))
        return status;
    if (int32_t status = HtAllocBuffer(&Slot(object, kSlotPatterns), patternWords * 4, 1)) return status;
    auto* bytes = static_cast<uint8_t*>(Slot(object, kSlotLevelToPattern).address);
    auto* words = static_cast<uint32_t*>(Slot(object, kSlotPatterns).address);
    for (int32_t t = 0; t < screen.screenCount; ++t) {
        screen.screens[t].levelToPattern = bytes + static_cast<size_t>(t) * s * 256;
        screen.screens[t].patterns = words;
        words += static_cast<size_t>(screen.screens[t].capacity) * s;
    }
    // Phases, one entry a slot.
    if (screen.phaseCount == 0 || screen.phaseCount < screen.inkCount) return kHtBadArgument;
    for (int32_t slot = 0; slot < kInkSlots && slot < screen.phaseCount; ++slot) {
        const uint8_t* e = screen.phases + 6 * slot;
        // Three bytes an axis: numerator, denominator and offset. Bytes 1, 4, 4 with width 64 give
        // 64 / 4 + 4 = 20; a zero denominator leaves the offset alone. Multiplying first keeps the
        // fraction from being cut to zero.
        screen.inks[slot].xPhase = e[1] == 0 ? e[2] : e[0] * screen.width / e[1] + e[2];
        screen.inks[slot].yPhase = e[4] == 0 ? e[5] : e[3] * screen.height / e[4] + e[5];
    }
    return kHtOk;
}

int32_t CheckScreen(const Screen& screen) {
    if (screen.subWidth != 4 || screen.subHeight != 2) return kHtBadData;
    // The packers step through a cell row with a mask, so a row holds a power of two of sub-cells.
    if ((screen.subsPerRow & (screen.subsPerRow - 1)) != 0) return kHtBadData;
    for (const InkScreen& ink : screen.inks) {
        // Phases must fall on sub-cell borders, four pixels across and two down.
        if (ink.xPhase % 4 != 0 || ink.yPhase % 2 != 0) return kHtBadData;
    }
    if (screen.reserved1 != 0 || screen.reserved2 != 0) return kHtBadData;
    // Signature keeps the total of pixels and extra steps in five bits; more than 31 would carry
    // into the next field.
    if (screen.dotOrder && screen.extraSum > 31 - screen.pixelsPerSub) return kHtBadData;
    if (screen.yShift > 0 && screen.yShift % screen.subHeight != 0) return kHtBadData;
    return kHtOk;
}

// Stores the patterns of one sub-cell into its K slots, merging neighbours when there are more.
int32_t StorePatterns(const Screen& screen, ScreenTable& table, int32_t s, const SubcellPatterns& p) {
    const int32_t capacity = table.capacity;
    uint8_t* map = table.levelToPattern + static_cast<size_t>(s) * 256;
    uint32_t* patterns = table.patterns + static_cast<size_t>(s) * capacity;
    const int32_t m = p.count;
    int32_t ends[256];
    int32_t stored = 0;
    if (m <= capacity) {
        for (int32_t k = 0; k < m; ++k) {
            patterns[k] = p.patterns[k];
            ends[k] = k + 1 < m ? p.lastLevel[k] : 255;
        }
        stored = m;
    } else {
        // The first kept patterns stay single and the rest share slots in pairs, except the last,
        // which stays single too. Capacity 32 with 40 patterns keeps 23; the other 17 fill 8 slots
        // as pairs and the last slot alone.
        const int32_t kept = 2 * capacity - m - 1;
        if (kept < 0) return kHtBadData;  // more than two patterns would share one slot
        for (int32_t k = 0; k < kept; ++k) {
            patterns[k] = p.patterns[k];
            ends[k] = p.lastLevel[k];
        }
        stored = kept;
        for (int32_t k = kept; stored < capacity; k += 2) {
            // The first pattern of a pair is the one stored, and the second one's levels are
            // divided between this slot and the next.
            patterns[stored] = p.patterns[k];
            if (stored == capacity - 1) {
                ends[stored++] = 255;
                break;
            }
            // The border is the rounded mean of the two patterns' end levels taken on the curve,
            // not on the level scale, and is then turned back into a level.
            const uint32_t u = (static_cast<uint32_t>(screen.curve[p.lastLevel[k]]) +
                                static_cast<uint32_t>(screen.curve[p.lastLevel[k + 1]]) + 1) >> 1;
            const HtInverseEntry& seg = screen.segments[std::min<uint32_t>(u >> 8, 255)];
            // Interpolates within the segment in 1/32 of a level and rounds: value 3200, step 64
            // and low byte 128 give 3200 + 32 + 16 = 3248, which becomes level 101.
            int32_t end = ((((static_cast<int32_t>(u & 255) * seg.step) >> 8) + seg.value + 16) >> 5);
            // Keeps the ends from falling, which the filling loop below needs.
            end = std::clamp(end, stored > 0 ? ends[stored - 1] : 0, 255);
            ends[stored++] = end;
        }
    }
    int32_t level = 0;
    for (int32_t k = 0; k < stored; ++k) {
        // level carries over from slot to slot, so a slot begins right after the previous end, and
        // one with the same end as its predecessor gets no levels.
        for (; level <= ends[k] && level < 256; ++level) map[level] = static_cast<uint8_t>(k);
    }
    for (; level < 256; ++level) map[level] = static_cast<uint8_t>(stored - 1);
    return kHtOk;
}

}  // namespace

// Runs after the last resource, when thresholds, phases and any dot order have been read. The
// checks follow SetupScreens because they test the phases computed there, and they precede the
// pattern loop, which depends on the limits they enforce.
int32_t Ht1BuildScreens(Ht1Object* object) {
    Screen& screen = object->state->screen;
    if (int32_t status = SetupScreens(object)) return status;
    if (int32_t status = CheckScreen(screen)) return status;
    const int32_t n = screen.pixelsPerSub;
    SubcellPatterns patterns;
    for (int32_t t = 0; t < screen.screenCount; ++t) {
        ScreenTable& table = screen.screens[t];
        for (int32_t s = 0; s < screen.subcells; ++s) {
            int32_t thresholds[16];
            uint32_t order = 0;
            for (int32_t i = 0; i < n; ++i) {
                // The low 12 bits are the threshold and the top four the pixel's rank: 0x3120 is
                // threshold 288 with rank 3.
                const uint16_t entry = screen.thresholds[static_cast<size_t>(s) * n + i];
                thresholds[i] = entry & 0xFFF;
                order |= static_cast<uint32_t>(entry >> 12) << (i * screen.codeWidth);
            }
            const SubcellInput in{table.kind,
                                  order,
                                  screen.dotOrder ? screen.dotOrder + static_cast<size_t>(s) * (n + screen.extraSum)
                                                  : nullptr,
                                  screen.extraSteps,
                                  object->state->levelTables.tables[t].levels,
                                  thresholds,
                                  n,
                                  screen.topLevel,
                                  screen.levelTotal};
            // The input points at the local thresholds and is used just for this call. The pattern
            // buffer is reused for the next sub-cell, so its contents are stored right away.
            if (int32_t status = Ht1BuildSubcellPatterns(in, &patterns)) return status;
            if (int32_t status = StorePatterns(screen, table, s, patterns)) return status;
        }
    }
    return kHtOk;
}

}  // namespace familyd
