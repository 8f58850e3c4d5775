/*
 * Tests the text-configured colour engine from creation to the finished level table. The fixture
 * creates an engine, feeds it a header table and then the colour table whose number the header
 * chose, and reads from each call which resource is wanted next, with -1 meaning none. Other tests
 * call single steps directly on a table: tone ramp, colour balance, ink limit, scaling, dot tables
 * and id correction. Tests that build several engines delete the old one or clear engine_ before
 * the next creation, because TearDown deletes whatever engine_ still points to.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "cm_ic_test_blocks.h"
#include "engine/cm_ic.h"
#include "engine/cm_table.h"
#include "engine_test_support.h"

namespace {

using cm_ic_test::ColourTable;
using cm_ic_test::TableSpec;

// Holds the job parameters as members because cm_ points at adjust_ and list_, which therefore
// stay valid for the whole test. A test changes them before Create(), which reads them.
class CmIcTest : public MemJobTest {
protected:
    void TearDown() override {
        if (engine_) {
            EXPECT_EQ(CmIcDelete(engine_), kHtOk);
        }
    }
    // Builds the parameter block from the fixture's current members and creates the engine. It
    // returns the status unchecked, so the caller decides what counts as success.
    int32_t Create() {
        cm_.intent = kCmIntentTextConfigured;
        cm_.adjustment = &adjust_;
        cm_.optionList = options_.empty() ? nullptr : &list_;
        // Filled after its address was stored above, which works because list_ is a member and
        // does not move before CmIcNew reads it.
        list_ = {static_cast<int32_t>(options_.size()), options_.data()};
        // A starting value that cannot pass for the expected 0, so the check below proves that
        // creation wrote the first resource number.
        int32_t first = -5;
        const int32_t status = CmIcNew(&cm_, &param_, 0, &first, &engine_);
        if (status == kHtOk) {
            EXPECT_EQ(first, 0);
        }
        return status;
    }
    int32_t Feed(const std::string& text, int32_t* next) {
        return CmIcSetResource(engine_, reinterpret_cast<const uint8_t*>(text.data()), text.size(), next);
    }
    int32_t Feed(const Bytes& block, int32_t* next) {
        return CmIcSetResource(engine_, block.data(), block.size(), next);
    }
    // Header table and colour table; the number asked for after the colour table.
    int32_t Run(const TableSpec& spec, int32_t* next) {
        // Uses EXPECT because gtest's ASSERT macros return without a value and so do not compile
        // in a function that returns one. In the row, 100 is the colour table asked for next, 500
        // the ink id, 600 the first resource and 701 the dither resource.
        EXPECT_EQ(Create(), kHtOk);
        EXPECT_EQ(Feed(cm_ic_test::HeaderTable({"100 500 600 701"}), next), kHtOk);
        EXPECT_EQ(*next, 100);
        return Feed(ColourTable(spec), next);
    }

    CmParam cm_{};
    CmAdjustParam adjust_ = cm_ic_test::DefaultAdjust();
    HalftoneParam param_ = cm_ic_test::Param();
    // Set this before Create() or Run(); an empty vector reaches the engine as a null list, not as
    // a list of length 0.
    std::vector<CmOption> options_;
    CmOptionList list_{};
    CmIcEngine* engine_ = nullptr;
};

TEST_F(CmIcTest, CreationChecks) {
    struct Case {
        const char* what;
        void (*change)(CmParam&, CmAdjustParam&, HalftoneParam&);
        int32_t status;
    };
    // Each row spoils one value of a valid set. In the balance row both values are 54, each below
    // 75, but together they lie 54 * sqrt(2), about 76.4, from zero.
    const Case cases[] = {
        {"defaults", [](CmParam&, CmAdjustParam&, HalftoneParam&) {}, kHtOk},
        {"ink kind 1", [](CmParam&, CmAdjustParam&, HalftoneParam& p) { p.inkSetType = 1; }, kHtBadArgument},
        {"no input layout", [](CmParam&, CmAdjustParam&, HalftoneParam& p) { p.inputKind = 0; }, kHtBadArgument},
        {"three bits", [](CmParam&, CmAdjustParam&, HalftoneParam& p) { p.outputBits = 3; }, kHtBadArgument},
        {"balance outside 75", [](CmParam&, CmAdjustParam& a, HalftoneParam&) { a.balanceA = a.balanceB = 54; },
         kHtBadArgument},
        {"strength 26", [](CmParam&, CmAdjustParam& a, HalftoneParam&) { a.contrast = 26; }, kHtBadArgument},
        {"density 1", [](CmParam&, CmAdjustParam& a, HalftoneParam&) { a.density = 1; }, kHtBadArgument},
        {"gamma 0", [](CmParam&, CmAdjustParam& a, HalftoneParam&) { a.gamma = 0; }, kHtBadArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemInit();
        CmParam cm{};
        cm.intent = kCmIntentTextConfigured;
        CmAdjustParam adjust = cm_ic_test::DefaultAdjust();
        cm.adjustment = &adjust;
        HalftoneParam param = cm_ic_test::Param();
        // The change comes after the defaults are filled in, so exactly the values named by the
        // case differ.
        c.change(cm, adjust, param);
        int32_t first = 0;
        CmIcEngine* engine = nullptr;
        ASSERT_EQ(CmIcNew(&cm, &param, 0, &first, &engine), c.status);
        if (engine) {
            EXPECT_EQ(CmIcDelete(engine), kHtOk);
        }
    }
    cm_.adjustment = nullptr;
    int32_t first = 0;
    // The adjustment is missing in both calls, yet the status differs: a wrong intent is reported
    // ahead of the null pointer.
    cm_.intent = 6;
    EXPECT_EQ(CmIcNew(&cm_, &param_, 0, &first, &engine_), kHtBadData);
    cm_.intent = kCmIntentTextConfigured;
    EXPECT_EQ(CmIcNew(&cm_, &param_, 0, &first, &engine_), kHtBadArgument);
}

TEST_F(CmIcTest, HeaderRowsAndTheirFaults) {
    int32_t next = 0;
    ASSERT_EQ(Create(), kHtOk);
    // The first matching row has no colour table and does not select.
    ASSERT_EQ(Feed(cm_ic_test::HeaderTable({"0 1 2 3", "100 500 600 701", "200 1 2 3"}), &next), kHtOk);
    EXPECT_EQ(next, 100);
    EXPECT_EQ(engine_->inkId, 500);
    EXPECT_EQ(engine_->table.firstResource, 600);
    EXPECT_EQ(engine_->table.ditherResource, 701);
    EXPECT_STREQ(engine_->inkSetName, "Pro8");
    EXPECT_STREQ(engine_->microName, "Micro1");
    EXPECT_EQ(engine_->table.calibration[kCalCurveResource], 500);
    // With no calibration ids in the options, the id slots hold -1.
    EXPECT_EQ(engine_->table.calibration[0], -1);

    struct Fault {
        const char* what;
        std::string text;
    };
    std::string misplaced = cm_ic_test::HeaderTable({"100 500 600 701"});
    // Both orders of the two words are 15 characters long, so the columns change places and the
    // rest of the text keeps its position.
    misplaced.replace(misplaced.find("OUT_BIT ink_set"), 15, "ink_set OUT_BIT");
    std::string unknownMedia = cm_ic_test::HeaderTable({"100 500 600 701"});
    // Renames the entry in the list of names while the row keeps the old name, so the lookup finds
    // nothing.
    unknownMedia.replace(unknownMedia.find("Plain Glossy"), 5, "Matte");
    std::string noEnd = cm_ic_test::HeaderTable({"100 500 600 701"});
    noEnd.resize(noEnd.find("//\nScreen"));
    const Fault faults[] = {
        {"version 401", cm_ic_test::HeaderTable({"100 500 600 701"}, 401)},
        {"no row selected", cm_ic_test::HeaderTable({"0 500 600 701"})},
        {"ink_set before OUT_BIT", misplaced},
        {"a row name not in its list", unknownMedia},
        {"the text ends before the lists", noEnd},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        MemInit();
        engine_ = nullptr;
        ASSERT_EQ(Create(), kHtOk);
        EXPECT_EQ(Feed(f.text, &next), kHtBadData);
        // An engine that refused a resource must still be deleted, and the deletion must succeed.
        EXPECT_EQ(CmIcDelete(engine_), kHtOk);
        // Cleared so that TearDown does not delete the same engine again after the last fault.
        engine_ = nullptr;
    }
}

TEST_F(CmIcTest, NeutralAdjustmentsLeaveTheTableButTheInkLimitRuns) {
    int32_t next = 0;
    TableSpec spec;
    ASSERT_EQ(Run(spec, &next), kHtOk);
    EXPECT_EQ(next, -1);
    EXPECT_EQ(engine_->state, kCmIcFinished);
    // Finished order 2, 1, 0, 3, 5, 4, 11, 7 from columns of codes 1, 4, 2, 5, 3, 0, 7, 11.
    const int32_t fromColumn[8] = {2, 0, 5, 4, 3, 1, 7, 6};
    // For example, finished column 0 carries code 2, which the source keeps in column 2, and
    // finished column 2 carries code 0, from source column 5. The rows sample both ends and a
    // point between.
    for (int32_t i : {0, 100, 255}) {
        for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(engine_->table.levels[i][k], spec.level(i, fromColumn[k])) << i;
    }
    EXPECT_EQ(engine_->table.channelCodes[0], 2);

    // A limit of 100 / 255 of 65280 reduces the heaviest rows.
    EXPECT_EQ(CmIcDelete(engine_), kHtOk);
    MemInit();
    spec.inkLimit = 100;
    ASSERT_EQ(Run(spec, &next), kHtOk);
    int64_t sum = 0;
    for (int32_t k = 0; k < 8; ++k) sum += engine_->table.levels[255][k];
    // The right side is the untouched sum of row 255: eight levels of 4080 plus the column offsets
    // 0 to 7, which add up to 28, so 32668. The limit is 25600, so the row has to shrink.
    EXPECT_LT(sum, 8 * (255 * 16) + 28);
}

TEST_F(CmIcTest, ToneRampSteps) {
    double ramp[256];
    CmAdjustParam adjust = cm_ic_test::DefaultAdjust();
    // A false result means that the ramp is the identity and need not be applied; the array is
    // filled all the same, as the next check shows.
    EXPECT_FALSE(CmIcMakeToneRamp(adjust, 220, ramp));
    EXPECT_DOUBLE_EQ(ramp[128], 128 / 255.0);
    // The exponent is the wanted gamma over the base gamma, 440 / 220 = 2, hence the squares
    // below.
    adjust.gamma = 440;
    EXPECT_TRUE(CmIcMakeToneRamp(adjust, 220, ramp));
    for (int32_t i : {0, 1, 64, 200, 255}) EXPECT_NEAR(ramp[i], std::pow(i / 255.0, 2), 1e-12) << i;

    adjust = cm_ic_test::DefaultAdjust();
    adjust.contrast = 25;
    EXPECT_TRUE(CmIcMakeToneRamp(adjust, 220, ramp));
    EXPECT_LT(ramp[40], 40 / 255.0);  // contrast darkens the shadows' ink and raises the highlights'
    // 215 mirrors 40 about the middle (255 - 40), so the two checks look at both arms of the
    // contrast curve.
    EXPECT_GT(ramp[215], 215 / 255.0);
    for (int32_t i = 0; i < 256; ++i) ASSERT_TRUE(ramp[i] >= 0 && ramp[i] <= 1) << i;

    adjust = cm_ic_test::DefaultAdjust();
    // The flag lowers the top of the ramp below 1 even with all the other adjustments neutral.
    adjust.scaleFlag = 1;
    CmIcMakeToneRamp(adjust, 220, ramp);
    EXPECT_DOUBLE_EQ(ramp[255], 0.9608);
}

TEST_F(CmIcTest, ColourBalance) {
    double offsets[3];
    // Traced for (75, 0): 75 * sqrt(3) is about 129.90, its distance from 150 is 20.10, half of
    // that is 10.05, and less 75 this gives -64.95.
    CmIcBalanceOffsets(75, 0, offsets);
    EXPECT_NEAR(offsets[0], std::abs(75 * std::sqrt(3.0) - 150) / 2 - 75, 1e-9);
    EXPECT_NEAR(offsets[0], -64.95, 0.01);
    EXPECT_NEAR(offsets[1], 64.95, 0.01);
    EXPECT_EQ(offsets[2], 0);

    CmIcTable table{};
    Bytes block = ColourTable();
    ASSERT_EQ(CmIcReadColourTable(&table, block.data(), block.size()), kHtOk);
    CmIcTable before = table;
    ASSERT_EQ(CmIcColourBalance(&table, {0, 0, 220, 0, 0, 0, 0, 0, 0}), kHtOk);
    EXPECT_EQ(memcmp(table.levels, before.levels, sizeof table.levels), 0);
    // The neutral call left the levels untouched, so before is still the exact input of this one.
    ASSERT_EQ(CmIcColourBalance(&table, {75, 0, 220, 0, 0, 0, 0, 0, 0}), kHtOk);
    // Codes 1 and 4 (columns 0 and 1) shrink with x = -64.95, codes 2 and 5 grow with y = 64.95,
    // code 3 (column 4) keeps its level at z = 0 on a curve through (0, 0)... nearly.
    EXPECT_LT(table.levels[200][0], before.levels[200][0]);
    EXPECT_GT(table.levels[200][2], before.levels[200][2]);
    EXPECT_EQ(table.levels[200][5], before.levels[200][5]);  // code 0 is not balanced

    // Without a kind-4 record every range is 0 and any offset is outside it.
    CmIcTable bare{};
    TableSpec spec;
    spec.balance = false;
    block = ColourTable(spec);
    ASSERT_EQ(CmIcReadColourTable(&bare, block.data(), block.size()), kHtOk);
    EXPECT_EQ(CmIcColourBalance(&bare, {75, 0, 220, 0, 0, 0, 0, 0, 0}), kHtBadArgument);
}

TEST_F(CmIcTest, InkLimitRounds) {
    CmIcTable table{};
    const Bytes block = ColourTable();
    ASSERT_EQ(CmIcReadColourTable(&table, block.data(), block.size()), kHtOk);
    int64_t largest = 0;
    // The sum covers all eight columns, including code 0, which counts towards the total although
    // it is not reduced itself.
    for (int32_t k = 0; k < 8; ++k) largest += table.levels[255][k];
    // A limit equal to the largest row sum changes nothing.
    table.maxLevel = 255;
    table.inkd[kCmIcInkLimitIndex] = static_cast<int32_t>(largest);
    // This copy comes through unchanged, so it also serves below as the reference for the original
    // levels.
    CmIcTable same = table;
    CmIcInkLimit(&same);
    EXPECT_EQ(memcmp(same.levels, table.levels, sizeof table.levels), 0);
    // One above it: reduced until a round changes nothing, and every row sum ends at or near the limit.
    table.inkd[kCmIcInkLimitIndex] = static_cast<int32_t>(largest - 400);
    CmIcInkLimit(&table);
    int64_t after = 0;
    for (int32_t k = 0; k < 8; ++k) after += table.levels[255][k];
    EXPECT_LT(after, largest);
    // The tolerance allows one level per column above the limit.
    EXPECT_LE(after, largest - 400 + 8);
    EXPECT_EQ(table.levels[255][5], same.levels[255][5]);  // code 0 is never limited

    // A zero level of code 3 in the heaviest row leaves code 3 untouched elsewhere.
    CmIcTable zero{};
    ASSERT_EQ(CmIcReadColourTable(&zero, block.data(), block.size()), kHtOk);
    for (int32_t i = 0; i < 256; ++i) {
        if (i != 200) zero.levels[i][4] = 0;
    }
    zero.maxLevel = 255;
    zero.inkd[kCmIcInkLimitIndex] = static_cast<int32_t>(largest - 400);
    CmIcInkLimit(&zero);
    EXPECT_EQ(zero.levels[200][4], same.levels[200][4]);
}

TEST_F(CmIcTest, OptionsChooseTheNextResource) {
    // The options hold pointers to these locals, so they must outlive the loop that runs the
    // cases.
    const int32_t scale2048 = 2048;
    const uint8_t ids[] = {0, 3, 0, 5, 0};
    const uint8_t rows[] = {'C', 'W', ':', 'a', 50, 51, 52, 53, 54, 55, 56, 57, 0xFE, 0xFF};
    struct Case {
        const char* what;
        std::vector<CmOption> options;
        int32_t status;
        int32_t next;
    };
    const int32_t low = 127, high = 8193;
    // Id rows alone make the engine ask for the ic data resource. With calibration ids present as
    // well it finishes without it, so the calibration ids take precedence.
    const Case cases[] = {
        {"none", {}, kHtOk, -1},
        {"calibration ids and id rows", {{kCmOptionPrinterCalib, ids}, {kCmOptionInkIds, rows}}, kHtOk, -1},
        {"id rows", {{kCmOptionInkIds, rows}}, kHtOk, kCmIcDataResource},
        {"scale 127", {{kCmOptionDuty, &low}}, kHtBadArgument, 0},
        {"scale 8193", {{kCmOptionDuty, &high}}, kHtBadArgument, 0},
        {"scale 2048", {{kCmOptionDuty, &scale2048}}, kHtOk, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemInit();
        engine_ = nullptr;
        // Must come before Run(), because creation reads the options.
        options_ = c.options;
        int32_t next = 0;
        EXPECT_EQ(Run(TableSpec{}, &next), c.status);
        if (c.status == kHtOk) {
            EXPECT_EQ(next, c.next);
        }
        // These extra checks are tied to the text of the case; renaming the case above without
        // this string would silently drop them.
        if (std::string(c.what) == "calibration ids and id rows") {
            EXPECT_EQ(engine_->table.calibration[kCalIdCount], 2);
            EXPECT_EQ(engine_->table.calibration[0], 5);
            EXPECT_EQ(engine_->table.calibration[2], -1);
            EXPECT_EQ(engine_->table.calibration[kCalAnyId], 1);
            EXPECT_EQ(engine_->table.calibration[kCalInkKind], 9);
        }
        if (std::string(c.what) == "scale 2048") {
            // The unscaled level is 100 * 16 + 2 = 1602, since finished column 0 comes from source
            // column 2, and 2048 / 1024 doubles it to 3204.
            EXPECT_EQ(engine_->table.levels[100][0], 2 * (100 * 16 + 2));
        }
        EXPECT_EQ(CmIcDelete(engine_), kHtOk);
        engine_ = nullptr;
    }
}

TEST_F(CmIcTest, ScaleLevels) {
    uint16_t levels[4] = {0, 100, 32640, 40000};
    // 1024 is the neutral scale and leaves even the largest level here alone.
    CmIcScaleLevels(levels, 1024, 4);
    EXPECT_EQ(levels[1], 100);
    EXPECT_EQ(levels[3], 40000);
    // Doubling takes 32640 to exactly 65280, while 40000 would become 80000 and is capped at
    // 65280.
    CmIcScaleLevels(levels, 2048, 4);
    EXPECT_EQ(levels[1], 200);
    EXPECT_EQ(levels[2], 65280);
    EXPECT_EQ(levels[3], 65280);
}

TEST_F(CmIcTest, FinishingNeedsTheEightCodes) {
    int32_t next = 0;
    TableSpec spec;
    // Replaces code 11, so one of the eight codes that the finished order needs has no source
    // column.
    spec.codes[7] = 12;
    EXPECT_EQ(Run(spec, &next), kHtBadData);
    EXPECT_EQ(Feed(ColourTable(), &next), kHtBadData);  // good only for deletion
}

// An engine set up for the id correction: every printer id 10 above the reference, ranks by value,
// only large dots, curves of two points 0 and 4000 whose column c ends at 1000 (c + 1).
class CmIcCorrectionTest : public CmIcTest {
protected:
    // Writes the ids, the ic data and the dot tables straight into the engine, so the correction
    // can run without any resource being fed.
    void SetUp() override {
        CmIcTest::SetUp();
        ASSERT_EQ(Create(), kHtOk);
        engine_->printerIdsGiven = 1;
        engine_->printerIds.valueCount = 8;
        engine_->printerIds.rowCount = 1;
        IcDataRecord& ic = engine_->icData;
        ic.inkNum = 8;
        ic.idRow = 1;
        for (int32_t k = 0; k < 8; ++k) {
            engine_->printerIds.rows[0][k] = 60;
            ic.idRows[0][k] = 50;
            // First and second channel are the same, so each ink is judged by one id and not by a
            // pair.
            ic.firstChannels[k] = ic.secondChannels[k] = k;
        }
        ic.mode = {720, 720, 'n', 1, {0, 0, 0}, 0, 0, 0, 0, kIcSingle};
        ic.defaultIdStep = 1;
        // The difference of 10 is far above this limit, so the limit decides the column; the
        // curves hold columns 0 to 2.
        ic.defaultRankUpperLimit = 2;
        for (CmIcDotTable& table : engine_->dotTables) {
            for (CmIcDotEntry& entry : table.entries) entry = {0, 0, 4080};
        }
        engine_->dotWeights[0] = engine_->dotWeights[1] = engine_->dotWeights[2] = 1;
    }
    // Layout in bytes: a tag of 4, the point count at 4, the two inputs at 6 and 8, then three
    // columns of two outputs each. What is not written stays 0, including the first input and the
    // first output of each column.
    Bytes Curves() const {
        Bytes b = TextBytes("abwp");
        b.resize(6 + 2 * 2 * 4, 0);
        Put16(b, 4, 2);
        Put16(b, 8, 4000);
        // Writes the second output of each column: for c = 2 the offset is 6 + 2 * 7 = 20, the
        // last two of the 22 bytes, and the value is 3000.
        for (int32_t c = 0; c < 3; ++c) Put16(b, 6 + 2 * (2 * (c + 1) + 1), 1000 * (c + 1));
        return b;
    }
};

TEST_F(CmIcCorrectionTest, ALevelAtTheLastCurveInputTakesTheLastOutputOfItsColumn) {
    for (auto& row : engine_->table.levels) std::fill(row, row + 8, 4000);
    // Halfway between the inputs 0 and 4000, so interpolation in column 2 must give half of 3000.
    engine_->table.levels[10][3] = 2000;
    const Bytes curves = Curves();
    ASSERT_EQ(CmIcApplyIdCorrection(engine_, curves.data(), curves.size()), kHtOk);
    // g = 60 - 50 = 10, clamped to 2: column 2.
    EXPECT_EQ(engine_->table.levels[0][0], 3000);
    EXPECT_EQ(engine_->table.levels[10][3], 1500);
}

TEST_F(CmIcCorrectionTest, Faults) {
    const Bytes curves = Curves();
    struct Case {
        const char* what;
        void (*change)(CmIcEngine*);
    };
    const Case cases[] = {
        {"a level above the last input", [](CmIcEngine* e) { e->table.levels[5][5] = 4001; }},
        {"seven inks", [](CmIcEngine* e) { e->icData.inkNum = 7; }},
        {"step 0", [](CmIcEngine* e) { e->icData.defaultIdStep = 0; }},
        {"column beyond the family", [](CmIcEngine* e) { e->icData.defaultRankUpperLimit = 3; }},
        {"code letter b", [](CmIcEngine* e) { e->icData.mode.code1 = 'b'; }},
        {"row number 2", [](CmIcEngine* e) { e->icData.mode.row1 = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole engine is copied and put back after each case, so a fault does not carry over
        // into the next one.
        CmIcEngine saved = *engine_;
        c.change(engine_);
        EXPECT_EQ(CmIcApplyIdCorrection(engine_, curves.data(), curves.size()), kHtBadData);
        *engine_ = saved;
    }
    Bytes falling = curves;
    // Sets the second input to 0, equal to the first, so the inputs no longer rise.
    Put16(falling, 8, 0);
    EXPECT_EQ(CmIcApplyIdCorrection(engine_, falling.data(), falling.size()), kHtBadData);
    // Five bytes end in the middle of the point count, which starts at offset 4.
    EXPECT_EQ(CmIcApplyIdCorrection(engine_, curves.data(), 5), kHtBadData);
}

// Each pair gives an ink id and whether that ink has small dots.
Bytes Form4(const std::vector<std::pair<int32_t, bool>>& channels) {
    return cm_ic_test::DotTableForm4(channels);
}

TEST_F(CmIcTest, DotTableForms) {
    auto tables = std::make_unique<CmIcDotTable[]>(8);
    int32_t weights[3] = {};
    // Ink kind 9 needs all eight of these inks; ink 0 may come without small dots, whereas the
    // faults below refuse that for ink 1.
    Bytes nine = Form4({{0, false}, {1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {7, true}, {11, true}});
    ASSERT_EQ(CmIcReadDotTable(tables.get(), weights, 9, nine.data(), nine.size()), kHtOk);
    EXPECT_EQ(weights[0], 10);
    EXPECT_EQ(weights[2], 30);
    EXPECT_EQ(tables[0].entries[7].small, 0);  // black without small dots
    EXPECT_EQ(tables[0].entries[7].large, 207);
    EXPECT_EQ(tables[6].entries[3].medium, 7103);  // ink 7 in slot 6
    EXPECT_EQ(tables[7].entries[3].medium, 11103);

    struct Fault {
        const char* what;
        Bytes block;
        int32_t inkKind;
    };
    const Fault faults[] = {
        {"missing ink 11", Form4({{0, true}, {1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {7, true}}), 9},
        {"cyan without small dots", Form4({{0, true}, {1, false}, {2, true}, {3, true}}), 1},
        {"ink id 16", Form4({{0, true}, {1, true}, {2, true}, {3, true}, {16, true}}), 1},
        {"ink kind 2", Form4({{0, true}, {1, true}, {2, true}, {3, true}}), 2},
        {"form 5", LevelBlock(5, 64), 1},
    };
    for (const Fault& f : faults) {
        EXPECT_EQ(CmIcReadDotTable(tables.get(), weights, f.inkKind, f.block.data(), f.block.size()), kHtBadData)
            << f.what;
    }

    // Form 3 as a level-table block of 256 levels, 8 bits: shifted by 4 and stretched.
    Bytes form3 = LevelBlock(3, 32 + 768 + 4 + 6);
    // The block has a 32-byte header, 256 levels of three bytes each (768), four more bytes, and
    // then the three 16-bit weights from offset 804.
    Put16(form3, 16, 3);
    Put16(form3, 18, 256);
    Put16(form3, 20, 8);
    // The third byte of a level is its large dot count, set here to the level's own number so that
    // the result shows which level it came from.
    for (int32_t j = 0; j < 256; ++j) form3[32 + 3 * j + 2] = static_cast<uint8_t>(j);
    Put16(form3, 36 + 768, 7);
    ASSERT_EQ(CmIcReadDotTable(tables.get(), weights, 9, form3.data(), form3.size()), kHtOk);
    // Entry 201 takes level 201 / 2 = 100, and the shift by 4 makes it 1600.
    EXPECT_EQ(tables[5].entries[201].large, 100 << 4);
    EXPECT_EQ(weights[0], 7);
    // This field has a status of its own, distinct from the general bad-data one.
    Put16(form3, 24, 1);
    EXPECT_EQ(CmIcReadDotTable(tables.get(), weights, 9, form3.data(), form3.size()), kHtBadLevelTableForm);
}

}  // namespace
