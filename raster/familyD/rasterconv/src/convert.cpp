// Row converters, page shift tables and mask tables.

#include "rasterconv/convert.h"

#include "convert_window.h"
#include "rasterconv/alloc.h"

namespace {

// Converts source raster rows to output bytes by looking up 16-bit windows in shift tables, with
// optional masks that drop part of the dots. The converters are chosen by the number of input
// bytes per output byte and by a slot, which decides whether extra table sets or mask rows are
// used. They read a shared state that must be filled first: Page_AllocShiftTables sets the counts
// and the buffer, Page_BuildShiftTables fills the buffer, and Mask_BuildSets prepares the mask
// tables. The merge converters combine several rows before a single lookup.
constexpr int32_t kMaskRowBytes = 64;

// The remainder takes the sign of the value in C++, so a negative one is moved up into 0 to 63: -3
// becomes 61.
int32_t Mod64(int64_t value) {
    const int64_t r = value % kMaskRowBytes;
    return static_cast<int32_t>(r < 0 ? r + kMaskRowBytes : r);
}

// The set a converter slot reads: the base set, or set A / B of the first extra mask.
template <int Slot>
const uint16_t* SetOf(const QomaConverterState* state) {
    const uint16_t* tables = state->pageTables;
    // Without extra masks there is only the base set, so slots 1 and 2 read the same tables as
    // slot 0.
    if (state->extraCount == 0) return tables;
    if constexpr (Slot == 1) return tables + state->setEntries;
    // The sets lie in the order base, all A, all B. With 3 extra masks A starts at set 1 and B at
    // set 4; Page_BuildShiftTables writes the same layout.
    if constexpr (Slot == 2) return tables + static_cast<int64_t>(1 + state->extraCount) * state->setEntries;
    return tables;
}

// The mask row of slots 3 to 6, or null.
template <int Slot>
const uint8_t* MaskRowOf(const QomaConverterState* state, int32_t* shift) {
    if constexpr (Slot < 3) {
        return nullptr;
    } else {
        // Slots 3 and 4 use mask set 0, slots 5 and 6 set 1; within a pair the odd slot takes
        // table A and the even slot its complement, table B.
        constexpr int set = Slot < 5 ? 0 : 1;
        const uint8_t* table = Slot % 2 == 1 ? state->maskTableA[set] : state->maskTableB[set];
        *shift = Slot == 3 ? state->closingRowShift : Slot == 4 ? state->runInRowShift : 0;
        // The group picks a block of one stride and the row offset a 64-byte row in it: group 2,
        // stride 1024 and row 3 give byte 2240. Nothing is checked here, so both must lie inside
        // the tables that were built.
        return table + static_cast<int64_t>(state->maskGroup) * state->maskStride[set] +
               static_cast<int64_t>(state->maskRowOffset) * kMaskRowBytes;
    }
}

template <int N, int Slot>
int32_t Convert(const QomaConverterState* state, int32_t tableIndex, const uint8_t* source, int32_t byteOffset,
                int32_t count, uint8_t* out) {
    // Each phase owns N tables of 256 windows, so with N = 4 phase 3 starts at entry 3072.
    const uint16_t* set = SetOf<Slot>(state) + static_cast<int64_t>(tableIndex) * N * 256;
    // Slot 0 reads no state: an implicit capture takes it only where it is used.
    auto tablesOf = [=](int32_t s) {
        // Steps through the extra masks in turn by whole sets: with 3 masks, s = 4 reads the
        // second one. The test for 0 also keeps the remainder from dividing by zero.
        if constexpr (Slot == 1 || Slot == 2)
            if (state->extraCount > 0) return set + static_cast<int64_t>(state->setEntries) * (s % state->extraCount);
        return set;
    };
    int32_t shift = 0;
    const uint8_t* maskRow = MaskRowOf<Slot>(state, &shift);
    // The mask is addressed in output bytes, hence the division by N. Byte offset 160 with N = 4
    // gives column 40, and a shift of 28 makes 68, which wraps to 4.
    const int32_t start = Mod64(static_cast<int64_t>(byteOffset / N) + shift);
    auto mask = [maskRow, start](int32_t s, uint8_t* high, uint8_t* low) {
        // Slots 0 to 2 have no mask row and leave both bytes as they are. Otherwise the high byte
        // takes its own mask column and the low byte the next one, with column 63 followed by
        // column 0.
        if (maskRow == nullptr) return;
        *high &= maskRow[(start + s) % kMaskRowBytes];
        *low &= maskRow[(start + s + 1) % kMaskRowBytes];
    };
    return ConvertGroups<N>(source + byteOffset, count, out, tablesOf, mask);
}

// The rows are ORed together before the lookup, so one window stands for all of them. Only the
// first 256 windows of the base set are used. The output needs count + 1 bytes, since the last
// window spills into one more.
template <int Sources>
int32_t Merge(const QomaConverterState* state, const uint8_t* const* sources, int32_t byteOffset, int32_t count,
              uint8_t* out) {
    const uint16_t* tables = state->pageTables;
    // The loop ORs into the current byte, and only the first one has no earlier step to set it.
    out[0] = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t byte = 0;
        for (int r = 0; r < Sources; ++r) byte = static_cast<uint8_t>(byte | sources[r][byteOffset + i]);
        const uint16_t window = tables[byte];
        // Neighbouring windows overlap by one byte: 0x1234 followed by 0x5678 gives 0x12, 0x34 |
        // 0x56 = 0x76, and 0x78.
        out[i] = static_cast<uint8_t>(out[i] | window >> 8);
        out[i + 1] = static_cast<uint8_t>(window);
    }
    return count + 1;
}

uint64_t RotateRight(uint64_t value, int32_t bits) {
    // Reduces any count to 0 to 63; a negative one works too, as -4 becomes 60, a rotation left by
    // 4.
    bits &= 63;
    // A count of 0 has to be handled apart, because shifting a 64-bit value by 64 is undefined.
    return bits == 0 ? value : (value >> bits | value << (64 - bits));
}

// Writes the highest byte first, to a as it is and to b inverted. Each dot is thus kept by exactly
// one of the two tables: 0xF0 in a stands against 0x0F in b.
void Put64(uint64_t value, uint8_t* a, uint8_t* b) {
    for (int i = 0; i < 8; ++i) {
        a[i] = static_cast<uint8_t>(value >> (56 - 8 * i));
        b[i] = static_cast<uint8_t>(~a[i]);
    }
}

// A pattern takes two words with the upper half first, so index 3 reads words 6 and 7.
uint64_t Pattern(const uint32_t* words, int32_t index) {
    return static_cast<uint64_t>(words[2 * index]) << 32 | words[2 * index + 1];
}

// A cyclic list read on from where the last read stopped; an empty list gives 0.
struct CyclicList {
    const uint8_t* values;
    int32_t count;
    int32_t next = 0;
    int32_t Take() {
        // Also keeps the step below from taking a remainder by 0.
        if (count == 0) return 0;
        const int32_t v = values[next];
        next = (next + 1) % count;
        return v;
    }
};

}  // namespace

// Defines the seven slot functions for one N and the array that lists them. The position in the
// array is the slot number given to the template, so the order must not change.
#define QOMA_DEFINE_CONVERTERS(N)                                                                            \
    int32_t PassConvert##N##_0(const QomaConverterState* s, int32_t t, const uint8_t* r, int32_t o, int32_t c, \
                               uint8_t* out) {                                                               \
        return Convert<N, 0>(s, t, r, o, c, out);                                                            \
    }                                                                                                        \
    int32_t PassConvert##N##_1(const QomaConverterState* s, int32_t t, const uint8_t* r, int32_t o, int32_t c, \
                               uint8_t* out) {                                                               \
        return Convert<N, 1>(s, t, r, o, c, out);                                                            \
    }                                                                                                        \
    int32_t PassConvert##N##_2(const QomaConverterState* s, int32_t t, const uint8_t* r, int32_t o, int32_t c, \
                               uint8_t* out) {                                                               \
        return Convert<N, 2>(s, t, r, o, c, out);                                                            \
    }                                                                                                        \
    int32_t PassConvert##N##_3(const QomaConverterState* s, int32_t t, const uint8_t* r, int32_t o, int32_t c, \
                               uint8_t* out) {                                                               \
        return Convert<N, 3>(s, t, r, o, c, out);                                                            \
    }                                                                                                        \
    int32_t PassConvert##N##_4(const QomaConverterState* s, int32_t t, const uint8_t* r, int32_t o, int32_t c, \
                               uint8_t* out) {                                                               \
        return Convert<N, 4>(s, t, r, o, c, out);                                                            \
    }                                                                                                        \
    int32_t PassConvert##N##_5(const QomaConverterState* s, int32_t t, const uint8_t* r, int32_t o, int32_t c, \
                               uint8_t* out) {                                                               \
        return Convert<N, 5>(s, t, r, o, c, out);                                                            \
    }                                                                                                        \
    int32_t PassConvert##N##_6(const QomaConverterState* s, int32_t t, const uint8_t* r, int32_t o, int32_t c, \
                               uint8_t* out) {                                                               \
        return Convert<N, 6>(s, t, r, o, c, out);                                                            \
    }                                                                                                        \
    const QomaConverter kPassConvert##N[kQomaConverterSlots] = {                                             \
        PassConvert##N##_0, PassConvert##N##_1, PassConvert##N##_2, PassConvert##N##_3,                      \
        PassConvert##N##_4, PassConvert##N##_5, PassConvert##N##_6};
QOMA_DEFINE_CONVERTERS(1)
QOMA_DEFINE_CONVERTERS(2)
QOMA_DEFINE_CONVERTERS(4)
QOMA_DEFINE_CONVERTERS(8)
QOMA_DEFINE_CONVERTERS(16)
#undef QOMA_DEFINE_CONVERTERS

int32_t PassConvertMerge_0(const QomaConverterState* s, const uint8_t* const* r, int32_t o, int32_t c,
                           uint8_t* out) {
    return Merge<1>(s, r, o, c, out);
}
int32_t PassConvertMerge_1(const QomaConverterState* s, const uint8_t* const* r, int32_t o, int32_t c,
                           uint8_t* out) {
    return Merge<2>(s, r, o, c, out);
}
int32_t PassConvertMerge_2(const QomaConverterState* s, const uint8_t* const* r, int32_t o, int32_t c,
                           uint8_t* out) {
    return Merge<3>(s, r, o, c, out);
}

// The index is one less than the number of rows merged.
const QomaMergeConverter kPassConvertMerge[kQomaMergeSlots] = {PassConvertMerge_0, PassConvertMerge_1,
                                                               PassConvertMerge_2};

// Other widths give null, which the caller has to test before indexing a slot.
const QomaConverter* PassConvert_Family(int32_t n) {
    switch (n) {
        case 1: return kPassConvert1;
        case 2: return kPassConvert2;
        case 4: return kPassConvert4;
        case 8: return kPassConvert8;
        case 16: return kPassConvert16;
        default: return nullptr;
    }
}

int32_t Page_AllocShiftTables(const QomaCallbacks* callbacks, const QomaHeadTable* head,
                              QomaConverterState* state) {
    state->inputBytesPerOutputByte = head->inputBytesPerOutputByte;
    state->phaseCount = head->hPhaseCount;
    state->extraCount = head->columnMaskCount;
    // The size counts bytes and an entry is 16 bits wide, so 4096 bytes make 2048 entries.
    state->setEntries = static_cast<int32_t>(head->shiftTableSize / 2);
    // Every phase the passes name needs its N tables of 256 windows.
    const int64_t needed = static_cast<int64_t>(state->phaseCount) * state->inputBytesPerOutputByte * 256;
    // Three phases with N = 4 need 3072 entries. No phases would need 0 and pass the size test, so
    // that case is refused separately.
    if (state->phaseCount == 0 || state->setEntries < needed) return kQomaBadWeave;
    // One base set plus an A and a B set for each extra mask: 3 masks make 7 sets.
    const int64_t sets = 2 * static_cast<int64_t>(state->extraCount) + 1;
    state->pageTables = QomaAllocArray<uint16_t>(callbacks, static_cast<size_t>(sets * state->setEntries));
    return state->pageTables == nullptr ? kQomaShiftTablesNotAllocated : kQomaOk;
}

void Page_BuildShiftTableSet(uint16_t* set, const uint16_t* source, const QomaConverterState* state,
                             int32_t shift, int32_t bitsPerDot, uint16_t mask) {
    const int32_t n = state->inputBytesPerOutputByte;
    const int32_t phases = state->phaseCount;
    for (int32_t p = 0; p < phases; ++p) {
        // The shift moves each phase on to a later source phase, wrapping at the phase count. It
        // must not be negative, or the source index could fall before the tables.
        const int32_t from = shift == 0 ? p : (shift + p) % phases;
        // Whole steps of n move every phase by one dot, and the rest moves only the first phases
        // by one more. With shift 5, n = 4 and 2 bits per dot, phase 0 moves 4 bits and the others
        // 2.
        const int32_t bits = shift == 0 ? 0 : bitsPerDot * (shift / n + (p < shift % n ? 1 : 0));
        const uint16_t* in = source + static_cast<int64_t>(from) * n * 256;
        uint16_t* out = set + static_cast<int64_t>(p) * n * 256;
        // The mask applies to the unshifted window, and what is left then moves right: 0xABCD with
        // mask 0xFF00 and 4 bits gives 0x0AB0.
        for (int32_t i = 0; i < n * 256; ++i) out[i] = static_cast<uint16_t>((in[i] & mask) >> bits);
    }
}

void Page_BuildShiftTables(QomaConverterState* state, const QomaHeadTable* head, int32_t shift,
                           int32_t bitsPerDot) {
    const int32_t extra = state->extraCount;
    const int64_t size = state->setEntries;
    Page_BuildShiftTableSet(state->pageTables, head->shiftTables, state, shift, bitsPerDot, 0xFFFF);
    for (int32_t i = 0; i < extra; ++i) {
        // Only the low 8 bits of the column mask count, and they are moved to the window's high
        // byte, so sets A and B lose the low byte altogether. 0xF0 gives mask 0xF000 for A and
        // 0x0F00 for B, which share out the high byte's dots between them.
        const uint16_t x = head->columnMasks[i];
        Page_BuildShiftTableSet(state->pageTables + (1 + i) * size, head->shiftTables, state, shift, bitsPerDot,
                                static_cast<uint16_t>((x & 0xFF) << 8));
        Page_BuildShiftTableSet(state->pageTables + (1 + extra + i) * size, head->shiftTables, state, shift,
                                bitsPerDot, static_cast<uint16_t>((~x & 0xFF) << 8));
    }
}

void Mask_BuildTable(const QomaHeadTable* head, int32_t kind, int32_t maskRows, const uint16_t* rowList,
                     int32_t rowCount, uint8_t* tableA, uint8_t* tableB) {
    // The list is created once, so it runs on across row list entries and groups instead of
    // starting again with each.
    CyclicList shifts{kind == 1 ? head->shiftList1 : head->shiftList2,
                      kind == 1 ? head->shift1Count : head->shift2Count};
    int64_t at = 0;
    for (int32_t r = 0; r < maskRows; ++r) {
        // Groups past the end of the base list reuse its last entry, and an empty list gives a
        // base of 0.
        const int32_t base = head->maskRowBaseCount == 0
                                 ? 0
                                 : head->maskRowBases[r < head->maskRowBaseCount ? r : head->maskRowBaseCount - 1];
        for (int32_t e = 0; e < rowCount; ++e) {
            // Each row list entry starts from its own pattern and fills one 64-byte mask row,
            // eight patterns of 8 bytes.
            uint64_t pattern = Pattern(head->maskPatterns, rowList[e]);
            for (int i = 0; i < 8; ++i, at += 8) {
                // Rotations add up within a mask row. With base 1 and kind 2, shifts 3 and 5
                // rotate by 8 and then by 12 more, so the second block stands at 20.
                pattern = RotateRight(pattern, ((shifts.Take() + base) * kind) % 64);
                Put64(pattern, tableA + at, tableB + at);
            }
        }
    }
}

void Mask_BuildTableAlt(const QomaHeadTable* head, int32_t cycleLength, uint8_t* tableA, uint8_t* tableB) {
    const int32_t b = head->bitsPerDot;
    CyclicList shifts{b == 1 ? head->shiftList1 : head->shiftList2, b == 1 ? head->shift1Count : head->shift2Count};
    // Read once for the whole cycle, so the rotation carries on from row to row. It takes words 0
    // and 1, which is why Mask_BuildSets asks for at least two.
    uint64_t pattern = Pattern(b == 1 ? head->cyclePatterns1 : head->cyclePatterns2, 0);
    int64_t at = 0;
    for (int32_t r = 0; r < cycleLength; ++r) {
        for (int i = 0; i < 8; ++i, at += 8) {
            pattern = RotateRight(pattern, (b * shifts.Take()) % 64);
            Put64(pattern, tableA + at, tableB + at);
        }
    }
}

int32_t Mask_RowShift(const QomaHeadTable* head, int32_t group, int32_t counter) {
    return head->rowShifting ? Mask_RowShiftOf(head, group, counter) : 0;
}

// Does not look at the rowShifting switch; Mask_RowShift adds that test. Empty lists give 0, which
// also avoids a remainder by 0.
int32_t Mask_RowShiftOf(const QomaHeadTable* head, int32_t group, int32_t counter) {
    if (head->rowShiftCount == 0 || head->maskRowBaseCount == 0) return 0;
    const int32_t k8 = head->maskRowBaseCount;
    const int64_t index = static_cast<int64_t>(counter) + head->maskRowBases[group < k8 ? group : k8 - 1];
    // A negative sum leaves a negative remainder, which is brought back into the list below.
    int64_t i = index % head->rowShiftCount;
    if (i < 0) i += head->rowShiftCount;
    // The byte is read as signed, so the result runs from -60 to 60 in steps of 4: 0xF5 is -11 and
    // gives -44, while 0x12 is 18, leaves 2 and gives 8.
    const int32_t y = static_cast<int8_t>(head->rowShifts[i]);
    return 4 * (y % 16);
}

namespace {

// The pointers are stored before they are tested, so if only one allocation succeeds it stays in
// the state for Mask_FreeSets.
int32_t AllocSet(const QomaCallbacks* callbacks, QomaConverterState* state, int set, int32_t groups,
                 int32_t stride) {
    const size_t bytes = static_cast<size_t>(groups) * static_cast<size_t>(stride);
    state->maskGroups[set] = groups;
    state->maskStride[set] = stride;
    state->maskTableA[set] = QomaAllocArray<uint8_t>(callbacks, bytes);
    state->maskTableB[set] = QomaAllocArray<uint8_t>(callbacks, bytes);
    return state->maskTableA[set] && state->maskTableB[set] ? kQomaOk : kQomaMaskTablesNotAllocated;
}

// A row list names patterns of the model definition; each must be there.
bool PatternsPresent(const QomaHeadTable* head, const uint16_t* rows, int32_t count) {
    // Row r needs words 2r and 2r + 1, so row 3 passes only with 8 or more words.
    for (int32_t i = 0; i < count; ++i)
        if (2 * static_cast<int32_t>(rows[i]) + 1 >= head->maskPatternCount) return false;
    return true;
}

int32_t BuildPatternSet(const QomaCallbacks* callbacks, const QomaHeadTable* head, int set, const uint16_t* rows,
                        int32_t count, QomaConverterState* state) {
    // Every kind but 1 counts as 2, including kind 3 when the second mask is built beside a cycle
    // table.
    const int32_t kind = head->maskKind == 1 ? 1 : 2;
    // Checked before anything is allocated, since Mask_BuildTable indexes the patterns without
    // looking at their count.
    if (head->maskRowCount == 0 || count == 0 || !PatternsPresent(head, rows, count))
        return kQomaBadModelDefinition;
    const int32_t code = AllocSet(callbacks, state, set, head->maskRowCount, count * kMaskRowBytes);
    if (code == kQomaOk)
        Mask_BuildTable(head, kind, head->maskRowCount, rows, count, state->maskTableA[set],
                        state->maskTableB[set]);
    return code;
}

}  // namespace

// Set 0 follows the mask kind, and a kind other than 1 to 3 leaves it unbuilt and still succeeds.
// Set 1 depends only on mask2Present, but is skipped once set 0 has failed.
int32_t Mask_BuildSets(const QomaCallbacks* callbacks, const QomaHeadTable* head, int32_t cycleLength,
                       QomaConverterState* state) {
    int32_t code = kQomaOk;
    if (head->maskKind == 1 || head->maskKind == 2) {
        code = BuildPatternSet(callbacks, head, 0, head->mask1Rows, head->mask1RowCount, state);
    } else if (head->maskKind == 3) {
        const uint16_t words = head->bitsPerDot == 1 ? head->cyclePattern1Count : head->cyclePattern2Count;
        if (cycleLength <= 0 || words < 2) return kQomaBadModelDefinition;
        // The cycle table is a single group of cycleLength rows, so only mask group 0 lies inside
        // it.
        code = AllocSet(callbacks, state, 0, 1, cycleLength * kMaskRowBytes);
        if (code == kQomaOk) Mask_BuildTableAlt(head, cycleLength, state->maskTableA[0], state->maskTableB[0]);
    }
    if (code == kQomaOk && head->mask2Present)
        code = BuildPatternSet(callbacks, head, 1, head->mask2Rows, head->mask2RowCount, state);
    return code;
}

// Passes on all four pointers whether or not a set was built, so they need a defined value before
// Mask_BuildSets runs.
void Mask_FreeSets(const QomaCallbacks* callbacks, QomaConverterState* state) {
    for (int set = 0; set < 2; ++set) {
        QomaFree(callbacks, state->maskTableA[set]);
        QomaFree(callbacks, state->maskTableB[set]);
    }
}
