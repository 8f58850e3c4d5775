/*
 * Checks the method-0 halftoner from creation to packed output, partly through its own functions
 * and partly through the general library entry points. An object is created from a parameter
 * record and a colour table, then takes three blocks in a fixed order: resource list, threshold
 * matrix, level tables. Each step reports the number of the next resource, and -1 after the last
 * means that lines can be halftoned. Other tests call the block readers, the threshold tables and
 * the error-line preparation directly. The object carries errors from line to line, so line
 * numbers and band positions matter as well as pixel values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "engine/dispatch.h"
#include "engine/ht0_method.h"
#include "ht0_test_blocks.h"

namespace {

// As a column of a raw level block, this gives medium or large dots no share at any level, which
// leaves a single dot size.
uint8_t NoDots(int32_t) {
    return 0;
}
// The division drops the remainder: level 128 gives 32 and level 255 gives 63.
uint8_t QuarterMedium(int32_t j) {
    return static_cast<uint8_t>(j / 4);
}

// Holds one object at a time. The parameter record and the grey table have to be changed before
// Create for the new object to be set up from them. A test that deletes the object itself must set
// the pointer to null, or TearDown would delete it a second time.
class Ht0Test : public MemJobTest {
protected:
    void TearDown() override {
        if (object_) {
            EXPECT_EQ(Ht0Delete(object_), kHtOk);
        }
    }
    // Fills the first of two colour table slots and leaves the second null. The number of the
    // first resource is dropped here; the tests that care about it call Ht0New themselves.
    int32_t Create() {
        const CmTable* tables[2] = {&grey_.table, nullptr};
        int32_t first = 0;
        return Ht0New(&param_, tables, 0, &first, &object_);
    }
    // The object knows which block is due from the calls made so far, so the order of the Feed
    // calls decides how the bytes are read.
    int32_t Feed(const Bytes& block, int32_t* next) {
        return Ht0SetResource(object_, block.data(), block.size(), next);
    }
    // Creates the object and runs the three steps with the given level tables.
    void SetUpObject(const Bytes& levels) {
        // Fatal gtest assertions need a function that returns void, which is why this helper
        // reports no status to its caller.
        ASSERT_EQ(Create(), kHtOk);
        int32_t next = 0;
        ASSERT_EQ(Feed(Ht0ResourceList({10, 11, 12, 13, 14}), &next), kHtOk);
        // The object has its own table record by now, so the number is set there as well as in the
        // fixture's table. Both must be set before the matrix is fed, because that step answers
        // with the level table number.
        grey_.table.levelTableNumber = 300;
        object_->tables[0].levelTableNumber = 300;
        ASSERT_EQ(Feed(Ht0OldMatrix(8, 4), &next), kHtOk);
        ASSERT_EQ(next, 300);
        ASSERT_EQ(Feed(levels, &next), kHtOk);
        // Here -1 says that no further resource is wanted.
        ASSERT_EQ(next, -1);
    }
    // Halftones a single line. The start is the position of the band within the line and also
    // selects the part of the error line in use, while the bit offset applies to the first output
    // byte.
    int32_t Band(const uint8_t* in, uint8_t* out, int32_t count, int32_t start, int32_t line,
                 int32_t bitOffset = 0, int32_t reserved = 0) {
        const uint8_t* inputs[1] = {in};
        uint8_t* outputs[1] = {out};
        return Ht0Halftone(object_, {inputs, outputs, 0, bitOffset, count, start, 1, line, reserved, 0});
    }

    GreyColourTable grey_;
    HalftoneParam param_ = Ht0TestParam(1);
    // Null means that TearDown has nothing to delete.
    Ht0Object* object_ = nullptr;
};

// Separates two kinds of refusal: a record whose fields do not fit together gives
// kHtBadParamRecord, while a readable combination that cannot be served gives kHtBadArgument.
TEST_F(Ht0Test, CreationRefusesBadArgumentsAndParameterRecords) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(HalftoneParam&);
        int32_t reserved;
        bool table;
        int32_t status;
    };
    const Case cases[] = {
        {"reserved argument", [](HalftoneParam&) {}, 1, true, kHtReservedNotZero},
        {"no colour table", [](HalftoneParam&) {}, 0, false, kHtNoColourTable},
        {"mode 2", [](HalftoneParam& p) { p.mode = 2; }, 0, true, kHtBadParamRecord},
        {"ink kind 1", [](HalftoneParam& p) { p.inkSetType = 1; }, 0, true, kHtBadParamRecord},
        {"layout 1 with ink kind 0", [](HalftoneParam& p) { p.inputKind = 1; }, 0, true, kHtBadParamRecord},
        {"layout 0 with ink kind 5", [](HalftoneParam& p) { p.inkSetType = 5; }, 0, true, kHtBadParamRecord},
        {"layout 3 with ink kind 5",
         [](HalftoneParam& p) {
             p.inkSetType = 5;
             p.inputKind = 3;
             // Two bits are set so that the layout is the reason for the refusal; ink kind 5 with
             // one bit fails with another status, as the next case shows.
             p.outputBits = 2;
         },
         0, true, kHtBadParamRecord},
        {"ink kind 5, one bit",
         [](HalftoneParam& p) {
             // Layout 1 is the one that ink kind 5 accepts, so the record passes and the single
             // output bit is what gets refused.
             p.inkSetType = 5;
             p.inputKind = 1;
         },
         0, true, kHtBadArgument},
        {"conversion -1 without its version", [](HalftoneParam& p) { p.replicationMode = -1; }, 0, true,
         kHtBadArgument},
        {"mode 3", [](HalftoneParam& p) { p.mode = 3; }, 0, true, kHtOk},
        {"conversion -1 with its version",
         [](HalftoneParam& p) {
             p.replicationMode = -1;
             // Conversion -1 is accepted with this record version; the same setting without it is
             // refused above.
             p.recordVersion = 0x300C8;
         },
         0, true, kHtOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemInit();
        HalftoneParam param = Ht0TestParam(1);
        c.change(param);
        const CmTable* tables[2] = {c.table ? &grey_.table : nullptr, nullptr};
        int32_t first = 0;
        Ht0Object* made = nullptr;
        EXPECT_EQ(Ht0New(&param, tables, c.reserved, &first, &made), c.status);
        if (c.status == kHtOk) {
            EXPECT_EQ(first, 100);
            // The object keeps its own copy of the record, in which the line capacity is the width
            // of 64 plus one.
            EXPECT_EQ(made->param.lineCapacity, 65);
            EXPECT_EQ(Ht0Delete(made), kHtOk);
        }
    }
    int32_t first = 0;
    const CmTable* tables[2] = {&grey_.table, nullptr};
    EXPECT_EQ(Ht0New(nullptr, tables, 0, &first, &object_), kHtBadParamRecord);
}

// Creation succeeds for this combination, so a caller learns of the refusal at the first resource
// or band call and still has an object to delete.
TEST_F(Ht0Test, InkKindFiveWithTwoBitsMakesAnObjectThatRefusesItsCalls) {
    param_.inkSetType = 5;
    param_.inputKind = 1;
    param_.outputBits = 2;
    ASSERT_EQ(Create(), kHtOk);
    EXPECT_EQ(object_->kind, kHt0KindBlackTwoBitKind5);
    int32_t next = 0;
    EXPECT_EQ(Feed(Ht0ResourceList({1, 2, 3, 4, 5}), &next), kHtBadArgument);
    uint8_t in[4] = {}, out[4] = {};
    EXPECT_EQ(Band(in, out, 4, 0, 0), kHtBadArgument);
}

// The list holds 10 to 14, so the number that comes back shows the entry taken: 1440 x 720 takes
// entry 3 and asks for 13. The ratio alone does not decide, since 2880 x 1440 is also 2:1 but
// takes entry 2.
TEST_F(Ht0Test, ResourceListEntryFollowsTheResolutionPair) {
    struct Case {
        int32_t h, v, entry;
    };
    const Case cases[] = {{720, 720, 1},  {360, 720, 4},  {720, 360, 2},   {1080, 720, 2},
                          {1440, 720, 3}, {2880, 720, 3}, {1440, 360, 3},  {720, 1080, 1},
                          {2880, 1440, 2}, {720, 1440, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << " x " << c.v);
        EXPECT_EQ(Ht0ListEntryForResolution(c.h, c.v), c.entry);
        MemInit();
        param_ = Ht0TestParam(1, c.h, c.v);
        ASSERT_EQ(Create(), kHtOk);
        int32_t next = 0;
        EXPECT_EQ(Feed(Ht0ResourceList({10, 11, 12, 13, 14}), &next), kHtOk);
        EXPECT_EQ(next, 10 + c.entry);
        EXPECT_EQ(Ht0Delete(object_), kHtOk);
        // Keeps TearDown from deleting the last object again.
        object_ = nullptr;
    }
}

TEST_F(Ht0Test, ResourceListFaults) {
    ASSERT_EQ(Create(), kHtOk);
    int32_t next = 0;
    // 720 x 720 takes entry 1, which is the end marker here.
    EXPECT_EQ(Feed(Ht0ResourceList({10}), &next), kHtBadData);

    int16_t list[16];
    // Thirty bytes are fifteen 16-bit numbers of 0x0101, none of which is the end marker.
    Bytes noEnd(30, 1);
    EXPECT_EQ(Ht0ReadResourceList(list, noEnd.data(), noEnd.size()), kHtBadData);
    // Puts the marker at index 15, one place too late. The block is whole and does end, yet it is
    // refused.
    Bytes endAtFifteen = noEnd;
    endAtFifteen.push_back(0xFF);
    endAtFifteen.push_back(0xFF);
    EXPECT_EQ(Ht0ReadResourceList(list, endAtFifteen.data(), endAtFifteen.size()), kHtBadData);
    // Byte 28 is index 14, the last place where the end marker is accepted.
    Put16(noEnd, 28, 0xFFFF);
    EXPECT_EQ(Ht0ReadResourceList(list, noEnd.data(), noEnd.size()), kHtOk);
    EXPECT_EQ(Ht0ReadResourceList(list, noEnd.data(), 27), kHtBadData);  // torn before its end
}

// The three steps use up the object's setup. Even a block that was good as the third is refused as
// a fourth.
TEST_F(Ht0Test, AFourthResourceCallIsRefused) {
    SetUpObject(Ht0RawLevels(NoDots, NoDots));
    int32_t next = 0;
    EXPECT_EQ(Feed(Ht0RawLevels(NoDots, NoDots), &next), kHtBadData);
}

// The variant matters at some resolutions: 1440 x 720 takes kB1440a with variant 1 and kB1440b
// with variant 0. A result of -1 means there is no table for the pair.
TEST_F(Ht0Test, BaseThresholdsByResolutionAndVariant) {
    struct Case {
        int32_t h, v, variant, table;
    };
    const Case cases[] = {{360, 360, 0, kB360},     {720, 720, 1, kB720},     {1440, 720, 1, kB1440a},
                          {1440, 720, 0, kB1440b},  {2880, 1440, 1, kB1440b}, {2880, 720, 0, kB2880b},
                          {2880, 720, 1, kB2880a},  {1080, 720, 0, -1}};
    for (const Case& c : cases) EXPECT_EQ(Ht0SelectBaseThresholds(c.h, c.v, c.variant), c.table) << c.h;

    // The first five numbers of a row are expected at entries 1 to 5 and the last five at 251 to
    // 255. Entry 0 is 128 in all six tables and stands outside the rising run.
    const int16_t given[6][10] = {
        {30, 38, 47, 50, 53, 205, 208, 211, 214, 128}, {30, 38, 38, 38, 38, 205, 208, 211, 214, 128},
        {27, 29, 32, 34, 37, 240, 241, 242, 242, 243}, {29, 35, 36, 38, 39, 211, 212, 213, 214, 215},
        {25, 32, 34, 36, 39, 297, 297, 298, 298, 298}, {30, 36, 39, 41, 43, 193, 193, 193, 193, 193},
    };
    for (int32_t t = 0; t < 6; ++t) {
        const auto& table = kHt0BaseThresholds[t];
        EXPECT_EQ(table[0], 128);
        for (int32_t i = 0; i < 5; ++i) {
            EXPECT_EQ(table[1 + i], given[t][i]) << t;
            EXPECT_EQ(table[251 + i], given[t][5 + i]) << t;
        }
        // Starts at 6 and ends at 251 so that both joins to the given ends are covered, from 5 to
        // 6 and from 250 to 251.
        for (int32_t i = 6; i <= 251; ++i) EXPECT_GE(table[i], table[i - 1]) << t << " at " << i;
    }
    // A resolution without a table fails at the matrix.
    param_ = Ht0TestParam(1, 1080, 1080);
    ASSERT_EQ(Create(), kHtOk);
    int32_t next = 0;
    // The list step accepts this resolution; the base thresholds are first needed when the matrix
    // arrives.
    ASSERT_EQ(Feed(Ht0ResourceList({10, 11}), &next), kHtOk);
    EXPECT_EQ(Feed(Ht0OldMatrix(8, 4), &next), kHtBadData);
}

// The old form takes its threshold range from its size, while the new form carries the range with
// it. Both refuse certain column or row counts, and a block one byte short is refused too.
TEST_F(Ht0Test, MatrixFormsAndFaults) {
    ASSERT_EQ(Create(), kHtOk);
    EXPECT_EQ(Ht0ReadMatrix(object_, Ht0OldMatrix(255, 2).data(), Ht0OldMatrix(255, 2).size()), kHtBadData);
    EXPECT_EQ(Ht0ReadMatrix(object_, Ht0OldMatrix(8, 0).data(), Ht0OldMatrix(8, 0).size()), kHtBadData);
    EXPECT_EQ(Ht0ReadMatrix(object_, Ht0NewMatrix(6, 4, 100).data(), Ht0NewMatrix(6, 4, 100).size()), kHtBadData);
    const Bytes torn = Ht0NewMatrix(8, 4, 100);
    EXPECT_EQ(Ht0ReadMatrix(object_, torn.data(), torn.size() - 1), kHtBadData);

    const Bytes old = Ht0OldMatrix(256, 3);
    ASSERT_EQ(Ht0ReadMatrix(object_, old.data(), old.size()), kHtOk);
    EXPECT_EQ(object_->matrixColumns, 256);
    // 256 columns times 3 rows.
    EXPECT_EQ(object_->thresholdRange, 768);
    // The next read fills the same buffer slot, so the first matrix is freed and the slot emptied
    // by hand before it.
    EXPECT_EQ(HtFreeHandle(object_->buffers[kHt0BufMatrix].handle), kHtOk);
    object_->buffers[kHt0BufMatrix] = HtBuffer{};
    ASSERT_EQ(Ht0ReadMatrix(object_, torn.data(), torn.size()), kHtOk);
    // The range of 100 comes from the block; the size alone would give 8 x 4 = 32.
    EXPECT_EQ(object_->thresholdRange, 100);
    EXPECT_EQ(object_->matrixRows, 4);
    // Entries are held as 32-bit values; this one is 7919 mod 100 = 19.
    EXPECT_EQ(static_cast<uint32_t*>(object_->buffers[kHt0BufMatrix].address)[1], 7919u % 100);
}

// A record that is absent, has another size or lacks the signature is passed over: the call
// succeeds and names no table. Once the record is recognised, a version other than 1 among these
// cases is an error.
TEST_F(Ht0Test, ToneRecordNamesTheLevelTables) {
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
        int32_t status;
        int32_t next;
    };
    const std::vector<uint8_t> tail = {0xFB, 0x69, 0xF7, 0xDC};
    // Builds a size byte with three zeros, then the version and the table number with the low byte
    // first, so 321 is written as 0x41, 0x01. The signature goes last.
    auto record = [&](uint8_t size, uint16_t version, uint16_t number, bool signature) {
        std::vector<uint8_t> bytes = {size, 0, 0, 0, static_cast<uint8_t>(version), static_cast<uint8_t>(version >> 8),
                                      static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)};
        if (signature) bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    const Case cases[] = {
        {"absent", {}, kHtOk, -1},
        {"version 1", record(4, 1, 321, true), kHtOk, 321},
        {"refused marker", record(4, 0xFFFF, 5, true), kHtBadData, -1},
        {"version 2", record(4, 2, 5, true), kHtBadData, -1},
        {"no signature", record(4, 1, 5, false), kHtOk, -1},
        {"another size", record(8, 1, 5, true), kHtOk, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CmTable table{};
        std::vector<uint8_t> bytes = c.record;
        // The table merely points at these bytes, so the vector has to outlive the call.
        table.extraBlock = bytes.empty() ? nullptr : bytes.data();
        table.extraLength = static_cast<int32_t>(bytes.size());
        // The variant starts at 7 so that the 0 expected below proves that the call wrote it, even
        // when it refuses the record.
        int32_t next = 0, variant = 7;
        EXPECT_EQ(Ht0NextFromToneRecord(table, &next, &variant), c.status);
        if (c.status == kHtOk) {
            EXPECT_EQ(next, c.next);
        }
        EXPECT_EQ(variant, 0);
    }
}

// The accepted forms all end up as 256 levels of 16-bit amounts. A byte is widened by 257, which
// is 65535 / 255, so 128 becomes 32896 and 255 becomes 65535.
TEST_F(Ht0Test, LevelTableForms) {
    Ht0LevelRecord tables[2][256];
    int32_t type = 0, firstBytes = 0;
    const Bytes raw = Ht0RawLevels(QuarterMedium, NoDots);
    ASSERT_EQ(Ht0ReadLevelTables(tables, &type, &firstBytes, 2, raw.data(), raw.size()), kHtOk);
    EXPECT_EQ(tables[0][128].small, 32896);
    EXPECT_EQ(tables[0][255].small, 65535);
    EXPECT_EQ(tables[0][128].medium, 32 * 257);
    EXPECT_EQ(type, 0);

    // 512 levels keep entries 0, 2, ..., 510: entry j of the block holds j + k for its k-th value.
    const Bytes wide = LevelKind0(512, 3);
    ASSERT_EQ(Ht0ReadLevelTables(tables, &type, &firstBytes, 2, wide.data(), wide.size()), kHtOk);
    // Kept entry j is source level 2j, so 127 is the last one whose doubled value, 254, still fits
    // a byte.
    for (int32_t j : {0, 1, 100, 127}) EXPECT_EQ(tables[0][j].small, (2 * j) * 65535 / 255) << j;
    // Source level 400 plus 1 for the second value is 401, which wraps to 145 in a byte and widens
    // to 37265.
    EXPECT_EQ(tables[0][200].medium, ((400 + 1) & 0xFF) * 65535 / 255);

    const Bytes second = Ht0Version2Levels(2, 2);
    ASSERT_EQ(Ht0ReadLevelTables(tables, &type, &firstBytes, 2, second.data(), second.size()), kHtOk);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(firstBytes, 2);
    EXPECT_EQ(tables[0][10].small, 2570);
    // The second table holds first and third values and no medium. For level 100 these are 25700 /
    // 4 = 6425 and 25700 / 2 = 12850.
    EXPECT_EQ(tables[1][100].small, 100 * 257 / 4);
    EXPECT_EQ(tables[1][100].medium, 0);
    EXPECT_EQ(tables[1][100].large, 100 * 257 / 2);

    struct Fault {
        const char* what;
        Bytes block;
        int32_t status;
    };
    // Takes the block by value, so the good original stays usable for the next case.
    auto changed = [](Bytes block, size_t at, uint8_t value) {
        block[at] = value;
        return block;
    };
    // Level count 256 has the low byte 0 at offset 18 and a 1 above it, so writing 44 there makes
    // 300. The 768 bytes of 7 have the raw length but are still refused, so length alone does not
    // make a block raw.
    const Fault faults[] = {
        {"version 1", LevelBlock(1, 64), kHtBadLevelTableForm},
        {"unknown header", Bytes(768, 7), kHtBadLevelTableForm},
        {"300 levels", changed(LevelKind0(256, 3), 18, 44), kHtBadLevelCount},
        {"two values", LevelKind0(256, 2), kHtBadLevelTableForm},
        {"second table type 4", changed(second, 17, 4), kHtBadLevelTableForm},
        {"one-byte second table", changed(second, 21, 1), kHtBadSecondLevelTable},
        {"raw torn", Bytes(767, 0), kHtBadData},
    };
    for (const Fault& f : faults) {
        EXPECT_EQ(Ht0ReadLevelTables(tables, &type, &firstBytes, 2, f.block.data(), f.block.size()), f.status)
            << f.what;
    }
}

// The level tables decide the dot-size mode, then mode, bits and resolution together decide the
// line kernel. Where no kernel fits, setup still succeeds and the band call is the one that fails.
TEST_F(Ht0Test, DotSizeModeAndKernelChoice) {
    struct Case {
        const char* what;
        int32_t bits, h, v;
        Bytes levels;
        int32_t mode;
        Ht0LineKernel kernel;
    };
    // At two bits, levels without medium and large dots give mode 1, and so does second table type
    // 3. Types 1 and 2 give modes 2 and 3, which have no kernel in the cases marked with a null
    // pointer.
    const Case cases[] = {
        {"one bit", 1, 720, 720, Ht0RawLevels(NoDots, NoDots), 1, Ht0Line1Bit},
        {"one bit 2:1", 1, 1440, 720, Ht0RawLevels(NoDots, NoDots), 1, Ht0Line1Bit2x1},
        {"single size", 2, 720, 720, Ht0RawLevels(NoDots, NoDots), 1, Ht0Line2BitSingle},
        {"single size 1:2", 2, 360, 720, Ht0RawLevels(NoDots, NoDots), 1, Ht0Line2BitSingle1x2},
        {"second type 3", 2, 720, 720, Ht0Version2Levels(3, 1), 1, Ht0Line2BitSingle},
        {"second type 1", 2, 1440, 720, Ht0Version2Levels(1, 1), 2, nullptr},
        {"type 2 two-byte", 2, 1440, 720, Ht0Version2Levels(2, 2), 3, Ht0Line2Bit2x1},
        {"type 2 one-byte", 2, 1440, 360, Ht0Version2Levels(2, 1), 3, Ht0Line2Bit4x1},
        {"2880 x 1440", 2, 2880, 1440, Ht0Version2Levels(2, 2), 3, Ht0Line2Bit2880},
        {"mode 3 at 1:1", 2, 720, 720, Ht0Version2Levels(2, 2), 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemInit();
        param_ = Ht0TestParam(c.bits, c.h, c.v);
        SetUpObject(c.levels);
        EXPECT_EQ(object_->dotSizeMode, c.mode);
        EXPECT_EQ(Ht0SelectKernel(*object_), c.kernel);
        uint8_t in[8] = {}, out[8] = {};
        EXPECT_EQ(Band(in, out, 8, 0, 0), c.kernel ? kHtOk : kHtNoLineKernel);
        EXPECT_EQ(Ht0Delete(object_), kHtOk);
        object_ = nullptr;
    }
}

// Type 2 normally gives mode 3. With the first values all zero, the third values take their place
// and the object falls back to mode 2.
TEST_F(Ht0Test, SecondTableWithoutFirstValuesMovesItsThirdValuesForward) {
    Bytes block = Ht0Version2Levels(2, 1);
    // The second table starts after 32 header bytes and 256 x 3 one-byte values. Its entries are
    // two 16-bit numbers, and the first of each is cleared.
    for (int32_t j = 0; j < 256; ++j) Put16(block, 32 + 768 + 4 * j, 0);
    param_ = Ht0TestParam(2);
    SetUpObject(block);
    EXPECT_EQ(object_->dotSizeMode, 2);
    // The third value for level 100, 25700 / 2 = 12850, now stands as the first.
    EXPECT_EQ(object_->levelTables[1][100].small, 100 * 257 / 2);
    EXPECT_EQ(object_->levelTables[1][100].large, 0);
}

// A share is the small amount measured against what medium and large leave free. All three amounts
// are equal here, so the free part shrinks twice as fast as the level rises.
TEST_F(Ht0Test, ShareIsFullOnceMediumAndLargeTakeTheLevel) {
    param_ = Ht0TestParam(2);
    SetUpObject(Ht0RawLevels([](int32_t j) { return static_cast<uint8_t>(j); },
                             [](int32_t j) { return static_cast<uint8_t>(j); }));
    // From level 128 on medium + large exceed the full amount.
    EXPECT_EQ(object_->shares[200], 65535);
    EXPECT_EQ(object_->shares[100], 65535);  // above the full amount: capped
    // 12850 x 65535 / (65535 - 25700) is 21140 after dropping the fraction. By the same formula
    // level 100 would give about 119000, which is why it is capped.
    EXPECT_EQ(object_->shares[50], 50 * 257 * 65535 / (65535 - 100 * 257));
    EXPECT_EQ(object_->shares[0], 0);
    const auto* pairs = static_cast<const Ht0LevelPair*>(object_->buffers[kHt0BufLevelPairs].address);
    EXPECT_EQ(pairs[255].m, 65535);
    // The second member is the level amount less 256 times the base threshold.
    EXPECT_EQ(pairs[255].a, 65535 - 256 * kHt0BaseThresholds[kB720][255]);
    EXPECT_EQ(pairs[0].a, -128 * 256);  // level 0 keeps the table's own entry 0
}

// SetUpObject cannot be used here because it expects the last step to succeed. The axis is not
// checked until the level tables arrive, so the list and the matrix are still accepted.
TEST_F(Ht0Test, GreyAxisMustRiseToTheLastLevel) {
    // The axis has to end at 255, the highest input level; 254 would leave that level outside it.
    grey_.table.breakpoints[0][1] = 254;
    ASSERT_EQ(Create(), kHtOk);
    int32_t next = 0;
    grey_.table.levelTableNumber = 300;
    object_->tables[0].levelTableNumber = 300;
    ASSERT_EQ(Feed(Ht0ResourceList({10, 11}), &next), kHtOk);
    ASSERT_EQ(Feed(Ht0OldMatrix(8, 4), &next), kHtOk);
    EXPECT_EQ(Feed(Ht0RawLevels(NoDots, NoDots), &next), kHtBadData);
    uint8_t in[4] = {}, out[4] = {};
    EXPECT_EQ(Band(in, out, 4, 0, 0), kHtBadArgument);  // no tables were built
}

// The error handed to the neighbours must add up to the whole, or tones would drift as lines are
// processed. The right share is kept apart from the weights, so the sum has to include it.
TEST_F(Ht0Test, EverySpreadWithItsRightShareSumsToItsDivisor) {
    for (int32_t k = kK1Bit; k <= kK2BitSingle1x2; ++k) {
        const Ht0KernelSpreads& spreads = Ht0SpreadsOf(static_cast<Ht0KernelId>(k));
        for (const Ht0SpreadClass* cls : {&spreads.noDot, &spreads.dot}) {
            for (int32_t c = 0; c < cls->count; ++c) {
                const Ht0Spread& s = *cls->spreads[c];
                const int32_t sum = std::accumulate(s.weights, s.weights + s.tapCount, 0) + s.right;
                EXPECT_EQ(sum, Ht0Divisor(s)) << "kernel " << k << " class " << c;
                // A shift of 6 has the fixed mask 31 instead of the divisor less one, so a spread
                // added with that shift needs this exception.
                EXPECT_EQ(s.remainderMask, s.shift == 6 ? 31 : Ht0Divisor(s) - 1);
            }
        }
    }
}

TEST_F(Ht0Test, BandBoundsAndReservedArgument) {
    SetUpObject(Ht0RawLevels(NoDots, NoDots));
    uint8_t in[80] = {}, out[16] = {};
    // Start and count are checked together: 5 + 60 is the most that fits, and 5 + 61 is refused.
    EXPECT_EQ(Band(in, out, 60, 5, 0), kHtOk);  // 65: the line width plus one
    EXPECT_EQ(Band(in, out, 61, 5, 0), kHtBandOutOfRange);
    EXPECT_EQ(Band(in, out, -1, 0, 0), kHtBandOutOfRange);
    EXPECT_EQ(Band(in, out, 4, 0, 0, 0, 1), kHtReservedBandArg);
    // The offset counts within the first output byte, so 8 would already be the next byte.
    EXPECT_EQ(Band(in, out, 4, 0, 0, 8), kHtBadArgument);
}

// What survives in the error line depends on the previous call. The same line continues to the
// right, the next line inherits what the last one left, and any other jump in line number starts
// from zero.
TEST_F(Ht0Test, ErrorLineContinuity) {
    SetUpObject(Ht0RawLevels(NoDots, NoDots));
    auto* entries = static_cast<int32_t*>(object_->buffers[kHt0BufErrorLine].address);
    // The margins on both sides let a kernel reach past the ends of the line; position x is
    // therefore stored at x plus the margin.
    const int32_t total = 65 + 2 * kHt0ErrorMargin;
    // A value of 9 marks entries that the call has left alone.
    auto fill = [&] { std::fill(entries, entries + total, 9); };
    auto at = [&](int32_t x) { return entries[x + kHt0ErrorMargin]; };

    Ht0PrepareErrorLine(object_, 5, 10, 20);  // a jump clears the whole line
    fill();
    Ht0PrepareErrorLine(object_, 5, 40, 10);  // the same line: from the previous end up to the start
    EXPECT_EQ(at(29), 9);
    // The earlier band covered 10 to 29, so the gap from 30 to 39 is cleared.
    EXPECT_EQ(at(30), 0);
    EXPECT_EQ(at(39), 0);
    EXPECT_EQ(at(40), 9);
    EXPECT_EQ(object_->previousEnd, 50);

    fill();
    Ht0PrepareErrorLine(object_, 6, 20, 10);  // the next line: before the start and after the old end
    EXPECT_EQ(entries[0], 0);
    EXPECT_EQ(at(19), 0);
    EXPECT_EQ(at(20), 9);
    EXPECT_EQ(at(29), 9);
    // Position 30 lies beyond the new band, which ends at 29, but before the old end at 50. Its
    // error is kept for a later band of the same line.
    EXPECT_EQ(at(30), 9);
    EXPECT_EQ(at(49), 9);
    EXPECT_EQ(at(50), 0);
    EXPECT_EQ(entries[total - 1], 0);

    fill();
    Ht0PrepareErrorLine(object_, 9, 20, 10);
    for (int32_t i = 0; i < total; ++i) ASSERT_EQ(entries[i], 0) << i;
}

// The offset counts pixels, not bits. Three pixels take three bits at one bit per dot and six bits
// at two.
TEST_F(Ht0Test, FirstOutputByteKeepsItsBitsBeforeTheOffset) {
    for (int32_t bits : {1, 2}) {
        SCOPED_TRACE(bits);
        MemInit();
        param_ = Ht0TestParam(bits);
        SetUpObject(Ht0RawLevels(NoDots, NoDots));
        uint8_t in[16];
        memset(in, 0, sizeof in);  // level 0: no dots
        // All bits set, so the output shows which bits were kept, which were cleared and which
        // bytes were not reached.
        uint8_t out[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        ASSERT_EQ(Band(in, out, 10, 0, 0, 3), kHtOk);
        if (bits == 1) {
            // With one bit the ten pixels split into five here and five in the next byte, whose
            // remaining three bits are cleared too.
            EXPECT_EQ(out[0], 0xE0);  // three bits kept, five pixels cleared
            EXPECT_EQ(out[1], 0x00);  // five pixels, the rest of a partial byte
            EXPECT_EQ(out[2], 0xFF);
        } else {
            // With two bits the ten pixels fall as 1, 4, 4 and 1 over the four bytes.
            EXPECT_EQ(out[0], 0xFC);  // three dots kept, one pixel cleared
            EXPECT_EQ(out[1], 0x00);
            EXPECT_EQ(out[2], 0x00);
            EXPECT_EQ(out[3], 0x00);  // the last pixel of ten, in a partial byte
        }
        EXPECT_EQ(Ht0Delete(object_), kHtOk);
        object_ = nullptr;
    }
}

// Dots per line over a few lines of one level.
int32_t CountDots(HalftoneObject* object, uint8_t level, int32_t bits) {
    constexpr int32_t kWidth = 64;
    uint8_t in[kWidth];
    memset(in, level, sizeof in);
    int32_t dots = 0;
    // Consecutive line numbers let the errors carry on downwards; with gaps the error line would
    // be cleared each time.
    for (int32_t line = 0; line < 16; ++line) {
        // Sixteen bytes hold 64 pixels at two bits; one bit uses the first eight.
        uint8_t out[kWidth / 4] = {};
        const uint8_t* inputs[1] = {in};
        uint8_t* outputs[1] = {out};
        EXPECT_EQ(Halftone(object, inputs, outputs, 0, 0, kWidth, 0, 1, line, 0, 0), kHtOk);
        for (int32_t x = 0; x < kWidth; ++x) {
            // The leftmost pixel sits in the highest bits. Pixel 5 is bit 2 of byte 0 at one bit,
            // and bits 5 and 4 of byte 1 at two bits.
            const int32_t code = bits == 1 ? out[x / 8] >> (7 - x % 8) & 1 : out[x / 4] >> (6 - 2 * (x % 4)) & 3;
            // At two bits the code itself is added, so a dot with a higher code counts for more
            // than one.
            dots += code;
        }
    }
    return dots;
}

// Runs the whole path through the dispatcher instead of the method's own functions, at both bit
// depths.
TEST_F(Ht0Test, GreyRampThroughTheLibraryGrowsWithTheLevel) {
    for (int32_t bits : {1, 2}) {
        SCOPED_TRACE(bits);
        MemInit();
        // Set before creation, so unlike in SetUpObject there is no need to change the object
        // afterwards.
        grey_.table.levelTableNumber = 300;
        CmOutput colour{kCmEngineLookupTable, &grey_.table};
        CmOutput* outputs[2] = {&colour, nullptr};
        param_ = Ht0TestParam(bits);
        int32_t next = 0;
        HalftoneObject* object = nullptr;
        ASSERT_EQ(HalftoneNew(&param_, outputs, 0, &next, &object), kHtOk);
        EXPECT_EQ(next, 100);
        const Bytes blocks[3] = {Ht0ResourceList({10, 11}), Ht0OldMatrix(8, 4),
                                 Ht0RawLevels(QuarterMedium, NoDots)};
        // The order of the blocks is the order in which the object expects them.
        for (const Bytes& block : blocks) ASSERT_EQ(HalftoneSetResource(object, block.data(), block.size(), &next), kHtOk);
        EXPECT_EQ(next, -1);
        // Starts below zero so that a total of 0 at level 0 still counts as growth.
        int32_t previous = -1;
        for (int32_t level : {0, 40, 90, 140, 190, 255}) {
            const int32_t dots = CountDots(object, static_cast<uint8_t>(level), bits);
            // The growth must be strict: two neighbouring levels of this ramp with equal totals
            // would fail.
            EXPECT_GT(dots, previous) << "level " << level;
            previous = dots;
        }
        EXPECT_GT(HalftoneGetMemorySize(object), 0);
        // The object is locked again before it is deleted.
        EXPECT_EQ(HalftoneUnlock(object), kHtOk);
        EXPECT_EQ(HalftoneLock(object), kHtOk);
        EXPECT_EQ(HalftoneDelete(object), kHtOk);
    }
}

}  // namespace
