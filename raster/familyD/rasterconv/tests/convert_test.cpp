/*
 * Checks the conversion of input bytes into output bytes through tables of 16-bit windows,
 * together with the shift tables, mask rows and converter choice that go with it. A group of input
 * bytes selects one window per byte; the windows are ORed, the high byte goes to the current
 * output byte and the low byte spills into the next. Conversions therefore yield one byte more
 * than they take steps. Most tests use generated tables and work out the expected bytes on their
 * own, while the last one checks which table set and mask row a nozzle row is given.
 */
#include <gtest/gtest.h>

#include <vector>

#include "rasterconv/convert.h"
#include "job.h"
#include "rasterconv/convert_e.h"

namespace {

// The same seed gives the same values on each run, so expected results can be computed from the
// tables themselves.
std::vector<uint16_t> Pseudo(size_t count, uint32_t seed) {
    std::vector<uint16_t> values(count);
    for (uint16_t& v : values) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<uint16_t>(seed >> 12);
    }
    return values;
}

// Each input byte of a group has its own 256 entries, so the second byte, 0x34, is looked up at
// 256 + 0x34. One step returns 2: the output byte and its spill byte.
TEST(ConvertTest, TwoInputBytesOrTheirWindows) {
    std::vector<uint16_t> tables = Pseudo(2 * 256, 7);
    QomaConverterState state{};
    state.pageTables = tables.data();
    state.setEntries = 512;
    state.phaseCount = 1;
    state.inputBytesPerOutputByte = 2;
    const uint8_t in[] = {0x12, 0x34};
    // The 0xEE filling shows which bytes the converter touches.
    uint8_t out[3] = {0xEE, 0xEE, 0xEE};
    ASSERT_EQ(PassConvert2_0(&state, 0, in, 0, 2, out), 2);
    const uint16_t window = tables[0x12] | tables[256 + 0x34];
    EXPECT_EQ(out[0], window >> 8);
    EXPECT_EQ(out[1], window & 0xFF);
    EXPECT_EQ(out[2], 0xEE);  // one byte past the steps, no more
}

TEST(ConvertTest, PageShiftTables) {
    QomaHeadTable head{};
    head.hPhaseCount = 2;
    head.inputBytesPerOutputByte = 2;
    head.columnMaskCount = 1;
    uint16_t columnMask = 0x5A;
    head.columnMasks = &columnMask;
    std::vector<uint16_t> source = Pseudo(2 * 2 * 256, 3);
    head.shiftTables = source.data();
    // The size is in bytes, two for each 16-bit entry.
    head.shiftTableSize = static_cast<uint32_t>(2 * source.size());
    QomaConverterState state{};
    state.inputBytesPerOutputByte = 2;
    state.phaseCount = 2;
    state.extraCount = 1;
    state.setEntries = static_cast<int32_t>(source.size());
    // Room for three sets of equal size: the unmasked base set, the set under the column mask, and
    // the set under its complement.
    std::vector<uint16_t> tables(3 * source.size());
    state.pageTables = tables.data();

    Page_BuildShiftTables(&state, &head, 0, 2);
    const size_t n = source.size();
    for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(tables[i], source[i]) << i;  // a shift of 0 copies the source into the base set
        // The mask 0x5A acts on the high byte of a window, and its complement 0xA5 makes the third
        // set. Both masked sets drop the low byte.
        ASSERT_EQ(tables[n + i], source[i] & 0x5A00) << i;
        ASSERT_EQ(tables[2 * n + i], source[i] & 0xA500) << i;
    }
    // One dot: phase 0 reads phase 1 moved by one dot (2 bits); phase 1 reads phase 0 unmoved.
    Page_BuildShiftTables(&state, &head, 1, 2);
    // Each phase has 2 * 256 = 512 entries, so 512 + 0x80 is entry 0x80 of the second phase.
    EXPECT_EQ(tables[0x80], source[512 + 0x80] >> 2);
    EXPECT_EQ(tables[512 + 0x80], source[0x80]);
}

// The base of the group, taken modulo the number of bases, plus the counter, modulo the number of
// shifts, picks a signed entry worth four columns. Group 0, counter 0 picks entry 1: 5 * 4 = 20.
// Counter 2 wraps from 3 to entry 0, where 0xF1 is -15 and gives -60. Group 5 uses base 1 of the
// list, which is 0. The entry 0x22 is 34, and 34 * 4 = 136 comes to 8 modulo 64.
TEST(ConvertTest, MaskRowShift) {
    uint8_t shifts[] = {0xF1, 0x05, 0x22};
    uint8_t bases[] = {1, 0};
    QomaHeadTable head{};
    head.rowShifting = 1;
    head.rowShifts = shifts;
    head.rowShiftCount = 3;
    head.maskRowBases = bases;
    head.maskRowBaseCount = 2;
    struct Case {
        int32_t group, counter, shift;
    };
    for (const Case& c : {Case{0, 0, 20}, Case{0, 2, -60}, Case{5, 0, -60}, Case{1, 2, 8}}) {
        EXPECT_EQ(Mask_RowShift(&head, c.group, c.counter), c.shift) << c.group << " " << c.counter;
    }
    head.rowShifting = 0;
    // With row shifting off the list is ignored; the same arguments gave -60 above.
    EXPECT_EQ(Mask_RowShift(&head, 0, 2), 0);
}

TEST(ConvertTest, MaskConverterReadsItsRow) {
    std::vector<uint16_t> identity(256);
    // Each byte maps to itself in the high half of the window with no spill, so input bytes of
    // 0xFF let the mask bytes show through unchanged.
    for (int v = 0; v < 256; ++v) identity[static_cast<size_t>(v)] = static_cast<uint16_t>(v << 8);
    std::vector<uint8_t> mask(2 * 4 * 64);
    // The step of 7 is odd, so the 64 bytes of a row all differ and a wrong column is noticed.
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<uint8_t>(i * 7 + 1);
    QomaConverterState state{};
    state.pageTables = identity.data();
    state.setEntries = 256;
    state.phaseCount = 1;
    state.inputBytesPerOutputByte = 1;
    state.maskTableA[0] = mask.data();
    state.maskStride[0] = 4 * 64;
    state.maskGroups[0] = 2;
    state.maskGroup = 1;
    state.maskRowOffset = 3;
    const std::vector<uint8_t> in(80, 0xFF);
    // Group 1 starts after 4 * 64 = 256 bytes, and row 3 lies 3 * 64 = 192 bytes further on.
    const uint8_t* row = mask.data() + 256 + 192;
    for (int32_t shift : {0, 4, -60}) {
        state.closingRowShift = shift;
        uint8_t out[81] = {};
        ASSERT_EQ(PassConvert1_3(&state, 0, in.data(), 8, 70, out), 71);
        for (int32_t j = 0; j < 70; ++j) {
            // The remainder of a negative number is negative in C++, hence the added 64. With a
            // shift of -60, 8 - 60 = -52 becomes 12, the same start as with a shift of 4. The 70
            // steps run past the end of the 64-byte row and wrap.
            const int32_t at = ((8 + shift) % 64 + 64 + j) % 64;
            ASSERT_EQ(out[j], row[at]) << shift << " " << j;
        }
        EXPECT_EQ(out[70], 0);  // the spill byte of the last step carries nothing
    }
}

// Two 32-bit patterns form one 64-bit word, which is repeated eight times across a 64-byte row.
// Each word is rotated right by the sum of the shifts so far: 1, then 1 + 3 = 4, then 4 + 1 = 5 as
// the list starts over.
TEST(ConvertTest, PatternMaskRowsRotateCumulatively) {
    uint32_t patterns[] = {0x80000000u, 0x00000001u};
    uint8_t shifts[] = {1, 3};
    uint8_t bases[] = {0, 2};
    QomaHeadTable head{};
    head.maskPatterns = patterns;
    head.maskPatternCount = 2;
    head.shiftList1 = shifts;
    head.shift1Count = 2;
    head.maskRowBases = bases;
    head.maskRowBaseCount = 2;
    const uint16_t rows[] = {0};
    std::vector<uint8_t> a(2 * 64), b(2 * 64);
    Mask_BuildTable(&head, 1, 2, rows, 1, a.data(), b.data());
    // Reads eight bytes as one number with the first byte highest, the order in which the table
    // stores its words.
    auto word = [&](size_t at) {
        uint64_t v = 0;
        for (size_t i = 0; i < 8; ++i) v = v << 8 | a[at + i];
        return v;
    };
    const uint64_t p = 0x8000000000000001ull;
    // Zero is handled apart because shifting a 64-bit value by 64 is undefined.
    auto rotr = [](uint64_t v, int n) { return n == 0 ? v : v >> n | v << (64 - n); };
    EXPECT_EQ(word(0), rotr(p, 1));
    EXPECT_EQ(word(8), rotr(p, 4));
    EXPECT_EQ(word(16), rotr(p, 5));
    // Row 1 adds its base 2 to each shift; the list runs on where row 0 stopped.
    EXPECT_EQ(word(64), rotr(p, 3));
    // The sum starts from zero again in row 1: 1 + 2 = 3, then 3 + 3 + 2 = 8.
    EXPECT_EQ(word(72), rotr(p, 8));
    // The second table is the complement of the first, so the two rows of a pair split the dots
    // between them.
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(b[i], static_cast<uint8_t>(~a[i]));
}

std::vector<uint8_t> Bytes(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes;
    for (uint16_t v : Pseudo(count, seed)) bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

// The plain result: the windows of each group ORed, high byte into the current output byte.
std::vector<uint8_t> Plain(const std::vector<uint16_t>& tables, const std::vector<uint8_t>& in, int n) {
    // Rounds up, so an incomplete last group still makes a step.
    const size_t steps = (in.size() + n - 1) / n;
    std::vector<uint8_t> out(steps + 1, 0);
    for (size_t s = 0; s < steps; ++s) {
        uint16_t w = 0;
        for (int k = 0; k < n; ++k) {
            const size_t i = s * n + k;
            // Input bytes missing from the last group count as 0, and the table entry for 0 is
            // still ORed in, as it need not be empty.
            w = static_cast<uint16_t>(w | tables[k * 256 + (i < in.size() ? in[i] : 0)]);
        }
        // The current byte already holds the spill of the step before, so it is ORed; the next
        // byte is still untouched and can simply be assigned.
        out[s] = static_cast<uint8_t>(out[s] | w >> 8);
        out[s + 1] = static_cast<uint8_t>(w);
    }
    return out;
}

TEST(ConverterE, EachKindMasksThePlainResultByteForByte) {
    const std::vector<uint8_t> mask1 = Bytes(64, 5), mask2 = Bytes(64, 9);
    for (int n : {1, 2, 4, 8, 16}) {
        const std::vector<uint16_t> tables = Pseudo(static_cast<size_t>(n) * 256, 11 + n);
        // 70 groups: the mask rows wrap past their 64th byte.
        const std::vector<uint8_t> in = Bytes(static_cast<size_t>(70 * n - 1), 3);
        const std::vector<uint8_t> plain = Plain(tables, in, n);
        QomaConvertContext context{};
        context.table = tables.data();
        context.maskRow1 = mask1.data();
        context.maskRow2 = mask2.data();
        // The first mask wraps after 4 output bytes and the second after 61, so their different
        // phases cannot be mixed up unnoticed.
        context.maskPhase1 = 60;
        context.maskPhase2 = 3;
        context.byteMask = 0x5A;
        const QomaConverterE* slots = PassConvertE_Slots(n);
        ASSERT_NE(slots, nullptr);
        for (int slot = 0; slot < kQomaConverterSlotsE; ++slot) {
            // This kind takes its single mask byte through the maskRow1 pointer, so the pointer is
            // moved for this slot and put back at the end of the loop body.
            if (slot == kQomaSlotByteMask) context.maskRow1 = &context.byteMask;
            // One byte more than the result needs, to catch a write past the spill byte.
            std::vector<uint8_t> out(plain.size() + 1, 0xEE);
            const uint8_t* end =
                slots[slot](in.data(), static_cast<int32_t>(in.size()), &context, out.data());
            ASSERT_EQ(end - out.data(), static_cast<ptrdiff_t>(plain.size())) << n << " " << slot;
            EXPECT_EQ(out.back(), 0xEE);
            for (size_t j = 0; j < plain.size(); ++j) {
                uint8_t expected = plain[j];
                if (slot == kQomaSlotMask || slot == kQomaSlotSecondMask || slot == kQomaSlotDoubleMask)
                    expected &= mask1[(60 + j) % 64];
                if (slot == kQomaSlotDoubleMask) expected &= mask2[(3 + j) % 64];
                if (slot == kQomaSlotByteMask) expected &= 0x5A;
                ASSERT_EQ(out[j], expected) << n << " " << slot << " " << j;
            }
            context.maskRow1 = mask1.data();
        }
    }
    // Only group sizes with converters have slots; callers must expect null for others, such as 3.
    EXPECT_EQ(PassConvertE_Slots(3), nullptr);
}

}  // namespace

namespace {

// The converter choice by marking and mask-set record, with distinct sets and mask tables to tell
// which one a nozzle row reads.
TEST(ConverterChoice, MarkingAndRecordPickSlotSetAndMask) {
    enum Set { kBase, kA, kB };
    enum Mask { kNone, kTable, kInverted };
    QomaMaskSetRecord records[] = {{1, 2, nullptr}, {0x10, 1, nullptr}, {0x20, 1, nullptr}, {0, 0, nullptr}};
    QomaHeadTable head{};
    head.maskSets = records;
    head.maskSetCount = 4;
    head.maskRowCount = 1;
    std::vector<uint8_t> table(2 * 64), inverted(2 * 64);
    // 128 is the size of each table: two rows of 64 bytes.
    QomaMaskSetTables sets[] = {{128, 2, table.data(), inverted.data()}};
    const uint16_t byteMask = 0x0F;
    std::vector<uint16_t> pages(3 * 2 * 256);  // base, A, B of two phases at N = 1
    QomaConvertContext c{};
    c.n = 1;
    c.phaseCount = 2;
    c.byteMaskCount = 1;
    c.byteMasks = &byteMask;
    c.maskSets = sets;
    c.maskSetCount = 1;
    Convert_SetTables(&c, pages.data(), 2 * 256);
    // Built only after Convert_SetTables has filled in the three pointers, in the order of the Set
    // values that index it.
    const uint16_t* setOf[] = {c.baseSet, c.setA, c.setB};

    struct Case {
        uint8_t marking;
        int16_t record;
        int32_t parity;
        int16_t phaseB;
        int32_t slot;
        Set set;
        Mask mask;
    };
    // Record 0 leads to a mask row: the table for marking 2, the inverted one for 3 and 7. Record
    // 1 follows the parity, giving set A for 0 and set B for 1. Record 3 sends markings 6 and 7 to
    // sets A and B without a mask.
    const Case cases[] = {
        {2, -1, 0, 2, kQomaSlotPlain, kBase, kNone},  // no mask-set index: the base set
        {2, 0, 0, 2, kQomaSlotMask, kBase, kTable},
        {0x83, 0, 0, 2, kQomaSlotMask, kBase, kInverted},  // bit 7 is not part of the marking
        {2, 1, 0, 2, kQomaSlotPlainSet, kA, kNone},
        {2, 1, 1, 2, kQomaSlotPlainSet, kB, kNone},
        {3, 1, 0, 2, kQomaSlotPlainSet, kA, kNone},
        {2, 2, 1, 2, kQomaSlotPlainSet, kA, kNone},
        {3, 2, 0, 2, kQomaSlotPlainSet, kB, kNone},
        {3, 3, 0, 2, kQomaSlotPlain, kBase, kNone},
        {5, -1, 0, 2, kQomaSlotPlainSet, kA, kNone},  // phase A equal to phase B
        {5, -1, 0, 1, kQomaSlotPlainSet, kB, kNone},
        {6, 3, 0, 2, kQomaSlotPlainSet, kA, kNone},
        {7, 0, 0, 2, kQomaSlotMask, kBase, kInverted},
        {7, 3, 0, 2, kQomaSlotPlainSet, kB, kNone},
        {1, 0, 0, 2, kQomaSlotPlain, kBase, kNone},  // marking 1 never reads a record
        {4, 0, 0, 2, kQomaSlotPlain, kBase, kNone},
    };
    for (const Case& k : cases) {
        // Only row 3 carries the marking and a row offset, so reading another row gives a
        // different answer.
        uint8_t markings[4] = {0, 0, 0, k.marking};
        int32_t rowOffsets[4] = {0, 0, 0, 3};
        QomaPass pass{};
        pass.phaseA = 2;
        pass.phaseB = k.phaseB;
        pass.parity = k.parity;
        pass.markings = markings;
        pass.rowOffsets = rowOffsets;
        // Cleared so that a mask row left by the previous case cannot pass for this one's.
        c.maskRow1 = nullptr;
        const int32_t slot = Pass_ChooseConverter(&c, &head, &pass, 3, k.record, 130);
        SCOPED_TRACE(::testing::Message() << int{k.marking} << " record " << k.record);
        EXPECT_EQ(slot, k.slot);
        // Phases count from 1, so phase 2 starts one table of 256 entries into the set.
        EXPECT_EQ(c.table, setOf[k.set] + 256);  // phase A 2: the second phase's tables
        if (k.mask == kNone) continue;
        // Row offset 3 of two rows: row 1; column offset 130 at N = 1: phase 130 mod 64.
        EXPECT_EQ(c.maskRow1, (k.mask == kTable ? table.data() : inverted.data()) + 64);
        EXPECT_EQ(c.maskPhase1, 2);
    }
    // Phase 3 exceeds the phase count of 2. The marking and record would otherwise give the plain
    // converter, so the -1 comes from the phase alone.
    QomaPass outside{};
    outside.phaseA = 3;
    uint8_t marking = 2;
    outside.markings = &marking;
    EXPECT_EQ(Pass_ChooseConverter(&c, &head, &outside, 0, -1, 0), -1);  // past the phases the tables hold
}

}  // namespace
