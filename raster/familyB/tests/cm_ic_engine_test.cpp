// The family-B text-configured colour engine: key-table selection, the tagged block of versions 5000
// and 5100, the options, and the table shaping (ink limit with a zero divisor, level scale).

#include "familyB/cm_ic_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/cm_table.h"
#include "engine/le_fields.h"
#include "engine/mem.h"
#include "engine_test_support.h"
#include "familyB/library.h"
#include "fuzz_corpus.h"
#include "ic_colour_table_source.h"

namespace {

using familyB::CmIcEngine;
using familyB::CmIcOutput;

// A code's position is its column in the level table: code 1 is column 0, code 4 column 1, and
// codes 14 and 15 are columns 8 and 9. The eight-ink list is the same order without those last
// two.
constexpr int32_t kTenCodes[10] = {1, 4, 2, 5, 3, 0, 7, 11, 14, 15};
constexpr int32_t kEightCodes[8] = {1, 4, 2, 5, 3, 0, 7, 11};

// A key table for 720 x 720 two-bit diffusion on "Plain" (media base 20) for the ten-ink set.
std::string KeyTable(const std::vector<std::string>& rows, int32_t version = 500,
                     const std::string& columns = "OUT_BIT ink_set Micro") {
    // The version sits on the second line behind the slashes, so passing 499 changes nothing else
    // in the text.
    std::string text = "@ family-B key table\n// " + std::to_string(version) + "\ntitle line\n";
    text += "No CMM-ID INK-ID KVD-ID yosk_dither yosk_vinfo Halftone media H-RES V-RES DocType subType " + columns +
            "\n";
    // The running number fills the No column, so a row's own text starts at CMM-ID.
    int n = 1;
    for (const std::string& row : rows) text += std::to_string(n++) + " " + row + "\n";
    text += "//\nScreen Diffusion\n20 Plain Glossy\nd0 d1 d2 d3 d4 d5 d6 Photo\n";
    return text;
}
// CMM INK KVD dither vinfo, then the job keys.
std::string Row(const std::string& numbers, const std::string& media = "Plain") {
    // The tail follows the default column order: Halftone, media, H-RES, V-RES, DocType, subType
    // 0, OUT_BIT 2, ink_set Pro10, Micro. Reordering the headings in KeyTable does not reorder
    // these values.
    return numbers + " Diffusion " + media + " 720 720 Photo 0 2 Pro10 Micro1";
}

// With the defaults the heaviest row is row 255, 10 x 4080 + 45 = 40845. That is below 65280 x 255
// / 255, so the ink limit leaves the levels alone and a test can expect plain i x 16 + c.
struct TagSpec {
    int32_t version = 5000;
    int32_t channels = 10;
    int32_t maxIndex = 3;  // 65280
    int32_t inkLimit = 255;
    std::function<uint16_t(int32_t row, int32_t column)> level = [](int32_t i, int32_t c) {
        return static_cast<uint16_t>(i * 16 + c);
    };
};

// Builds a valid block from the spec; tests that need a damaged one alter the bytes afterwards.
Bytes TaggedBlock(const TagSpec& spec) {
    IcColourTableSource source;
    source.version = spec.version;
    const int32_t* codes = spec.channels == 10 ? kTenCodes : kEightCodes;
    source.codes.assign(codes, codes + spec.channels);
    source.maxIndex = static_cast<uint8_t>(spec.maxIndex);
    if (spec.version == 5000) {
        // Version 5000 stores the ink data by position, so the limit goes straight to its index.
        source.inkd[kIcInkLimitIndex] = static_cast<int16_t>(spec.inkLimit);
    } else {
        // Version 5100 stores {code, value} pairs instead. Code 20 carries the limit; codes 0 and
        // 12 carry the marks 7 and 9 that InkDataSlotsAndLightChannels looks for.
        source.inkdCodes = {{0, 7}, {20, static_cast<uint16_t>(spec.inkLimit)}, {12, 9}};
    }
    // 256 rows with the identity as input levels: row i belongs to input i.
    for (int32_t i = 0; i < 256; ++i) {
        source.inputLevels.push_back(static_cast<uint8_t>(i));
        std::vector<uint16_t> row;
        for (int32_t c = 0; c < spec.channels; ++c) row.push_back(spec.level(i, c));
        source.rows.push_back(row);
    }
    Bytes block;
    std::string error;
    // A writer error is recorded here but does not stop the test, so a later refusal of the block
    // may be its consequence.
    EXPECT_TRUE(WriteIcColourTable(source, &block, &error)) << error;
    return block;
}

// Holds one job that the engine accepts; a test changes one thing and runs Create, then Feed for
// the key table, then Feed for the tagged block. The records live in the fixture because cm_
// points at adjust_ and list_.
class FamilyBCmIcTest : public MemJobTest {
protected:
    void SetUp() override {
        MemJobTest::SetUp();
        param_.mode = 1;
        param_.inputKind = 10;
        param_.inkSetType = 16;
        param_.hRes = param_.vRes = 720;
        param_.outputBits = 2;
        cm_.intent = kCmIntentTextConfigured;
        cm_.mediaKind = 20;
        cm_.adjustment = &adjust_;
    }
    void TearDown() override {
        // A test that deletes the engine itself must set engine_ to null, or it would be deleted a
        // second time here.
        if (engine_) {
            EXPECT_EQ(familyB::CmIcDelete(engine_), kHtOk);
        }
        // Counted after the delete, so a block left behind by a refused resource shows up as well.
        EXPECT_EQ(MemLiveCount(), 0);
    }
    int32_t Create() {
        // Rebuilt at each creation, because assigning options_ can move its storage and leave the
        // old pointer dangling.
        list_ = {static_cast<int32_t>(options_.size()), options_.data()};
        cm_.optionList = options_.empty() ? nullptr : &list_;
        // The start value -5 is no expected answer, so the 0 checked below must have been written
        // by CmIcNew.
        int32_t next = -5;
        const int32_t status = familyB::CmIcNew(&cm_, &param_, 0, &next, &engine_);
        if (status == kHtOk) {
            EXPECT_EQ(next, 0);
        }
        return status;
    }
    int32_t Feed(const Bytes& block, int32_t* next) {
        return familyB::CmIcSetResource(engine_, block.data(), block.size(), next);
    }
    // Creation, the key table and the tagged block; the status of the tagged block.
    int32_t Run(const TagSpec& spec = {}) {
        // Creation and the key table must succeed even when options_ holds a bad option: the
        // Options cases expect that refusal from the tagged block.
        EXPECT_EQ(Create(), kHtOk);
        int32_t next = 0;
        EXPECT_EQ(Feed(TextBytes(KeyTable({Row("100 400 600 -1 720")})), &next), kHtOk);
        // The next resource asked for is the CMM-ID of the selected row.
        EXPECT_EQ(next, 100);
        const int32_t status = Feed(TaggedBlock(spec), &next);
        if (status == kHtOk) {
            // The tagged block is the last resource, so nothing more is asked for.
            EXPECT_EQ(next, kNoResource);
        }
        return status;
    }
    const CmIcOutput& Output() { return *familyB::CmIcGetOutput(engine_); }

    CmParam cm_{};
    CmAdjustParam adjust_{0, 0, 220, 0, 0, 0, 0, 0, 0};
    HalftoneParam param_{};
    std::vector<CmOption> options_;
    CmOptionList list_{};
    CmIcEngine* engine_ = nullptr;
};

TEST_F(FamilyBCmIcTest, KeyTableSelection) {
    // Swaps the two headings while the row values stay as they were.
    std::string inkSetFirst = KeyTable({Row("100 400 600 -1 720")}, 500, "ink_set OUT_BIT Micro");
    std::string longName = KeyTable({Row("100 1 2 3 4")});
    // Swaps the 6-character list name for one of 12; the rest of the text stays valid, so the
    // length alone causes the refusal.
    longName.replace(longName.find("Screen"), 6, "Screen123456");
    struct Case {
        const char* what;
        std::string text;
        int32_t media;
        int32_t status;
        int32_t cmm;  // the selected row's CMM-ID
    };
    // The media list starts at base 20, so Plain is 20 and Glossy 21. For media 21 the Plain row
    // is skipped and the second row's 200 is returned. The cmm of a refused case is not compared.
    const Case cases[] = {
        {"version 500", KeyTable({Row("100 400 600 -1 720")}), 20, kHtOk, 100},
        {"version 499", KeyTable({Row("100 400 600 -1 720")}, 499), 20, kHtBadData, 0},
        {"ink_set not after OUT_BIT", inkSetFirst, 20, kHtBadData, 0},
        {"media by name is its position plus the base", KeyTable({Row("100 1 2 3 4"), Row("200 1 2 3 4", "Glossy")}),
         21, kHtOk, 200},
        {"a row with CMM-ID 0 is passed over", KeyTable({Row("0 1 2 3 4"), Row("300 1 2 3 4")}), 20, kHtOk, 300},
        {"no row matches", KeyTable({Row("0 1 2 3 4")}), 20, kHtBadData, 0},
        {"a media name not in the list", KeyTable({Row("100 1 2 3 4", "Matte")}), 20, kHtBadData, 0},
        {"a list name of 12 characters", longName, 20, kHtBadData, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cm_.mediaKind = c.media;
        ASSERT_EQ(Create(), kHtOk);
        int32_t next = 0;
        // The table is checked while it is fed; creation above succeeds for each case.
        EXPECT_EQ(Feed(TextBytes(c.text), &next), c.status);
        if (c.status == kHtOk) {
            EXPECT_EQ(next, c.cmm);
            // State 2 follows an accepted key table; the tagged block comes next.
            EXPECT_EQ(engine_->state, 2);
        }
        // Runs after a refusal too: an engine that turned down its key table must still be
        // deletable.
        EXPECT_EQ(familyB::CmIcDelete(engine_), kHtOk);
        engine_ = nullptr;
    }
    // The row's numbers reach the output and the settings.
    cm_.mediaKind = 20;
    // The five leading numbers differ from one another, so a value read from the wrong column
    // would show: 100 CMM-ID, 400 INK-ID, 600 KVD-ID, -1 dither, 720 vinfo.
    ASSERT_EQ(Create(), kHtOk);
    int32_t next = 0;
    ASSERT_EQ(Feed(TextBytes(KeyTable({Row("100 400 600 -1 720")})), &next), kHtOk);
    EXPECT_EQ(Output().kvdId, 600);
    EXPECT_EQ(Output().ditherId, -1);
    EXPECT_EQ(Output().phaseId, 720);
    EXPECT_EQ(Output().settings.inkTableId, 400);
    // The value stays -1 when no option is given and the tagged block has not come; the
    // printer-data case of Options expects 1.
    EXPECT_EQ(Output().settings.hasPrinterData, -1);
    // The minus sign counts even after a digit, and the digits on both sides join into 12.
    EXPECT_EQ(familyB::CmTokenToInt("1-2"), -12);
}

TEST_F(FamilyBCmIcTest, CreationChecks) {
    struct Case {
        const char* what;
        std::function<void(CmParam&, CmAdjustParam&, HalftoneParam&)> change;
        int32_t status;
    };
    // A wrong engine kind is bad data, whereas a missing or out-of-range field of the job is a bad
    // argument.
    const Case cases[] = {
        {"engine kind 6", [](CmParam& c, CmAdjustParam&, HalftoneParam&) { c.intent = 6; }, kHtBadData},
        {"no adjustment record", [](CmParam& c, CmAdjustParam&, HalftoneParam&) { c.adjustment = nullptr; },
         kHtBadArgument},
        {"ink-set type 10", [](CmParam&, CmAdjustParam&, HalftoneParam& p) { p.inkSetType = 10; }, kHtBadArgument},
        {"no output bits", [](CmParam&, CmAdjustParam&, HalftoneParam& p) { p.outputBits = 0; }, kHtBadArgument},
        {"density 1", [](CmParam&, CmAdjustParam& a, HalftoneParam&) { a.density = 1; }, kHtBadArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Copies keep each change out of the next case and out of the fixture.
        CmParam cm = cm_;
        CmAdjustParam adjust = adjust_;
        HalftoneParam param = param_;
        // Must come before the change: set afterwards, it would undo the case that clears the
        // adjustment pointer.
        cm.adjustment = &adjust;
        c.change(cm, adjust, param);
        int32_t next = 0;
        CmIcEngine* engine = nullptr;
        EXPECT_EQ(familyB::CmIcNew(&cm, &param, 0, &next, &engine), c.status);
        // A refused creation must hand out no engine and, as checked next, free whatever it had
        // allocated.
        EXPECT_EQ(engine, nullptr);
        EXPECT_EQ(MemLiveCount(), 0);
    }
}

// The channel count must fit the ink-set type: ten for type 16, eight for type 9. Both versions
// are accepted for ten channels.
TEST_F(FamilyBCmIcTest, TaggedBlockVersionsAndChannels) {
    struct Case {
        const char* what;
        int32_t inkSetType;
        TagSpec spec;
        int32_t status;
    };
    const auto version = [](int32_t v, int32_t channels) {
        TagSpec spec;
        spec.version = v;
        spec.channels = channels;
        return spec;
    };
    const Case cases[] = {
        {"5000, ten channels, type 16", 16, version(5000, 10), kHtOk},
        {"5100, ten channels, type 16", 16, version(5100, 10), kHtOk},
        {"5000, eight channels, type 9", 9, version(5000, 8), kHtOk},
        {"eight channels with type 16", 16, version(5000, 8), kHtBadData},
        {"ten channels with type 9", 9, version(5000, 10), kHtBadData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before Run, since the engine is given the job record at creation.
        param_.inkSetType = c.inkSetType;
        EXPECT_EQ(Run(c.spec), c.status);
        EXPECT_EQ(familyB::CmIcDelete(engine_), kHtOk);
        engine_ = nullptr;
    }
    // A block without its version text, and one cut inside its level table.
    Bytes unversioned = TaggedBlock({});
    // The version is four text digits at byte 16; overwriting them leaves the block's length and
    // the rest of its content intact.
    memcpy(unversioned.data() + 16, "4999", 4);
    Bytes cut = TaggedBlock({});
    // One byte short is enough, as the level table's last value is then incomplete.
    cut.resize(cut.size() - 1);
    for (const Bytes& block : {unversioned, cut}) {
        ASSERT_EQ(Create(), kHtOk);
        int32_t next = 0;
        // A fresh engine and a good key table are needed each time, so that the refusal below
        // comes from the tagged block.
        ASSERT_EQ(Feed(TextBytes(KeyTable({Row("100 400 600 -1 720")})), &next), kHtOk);
        EXPECT_EQ(Feed(block, &next), kHtBadData);
        EXPECT_EQ(familyB::CmIcDelete(engine_), kHtOk);
        engine_ = nullptr;
    }
}

TEST_F(FamilyBCmIcTest, InkDataSlotsAndLightChannels) {
    // Version 5100 is used because its pairs go through the code-to-slot mapping. Slots count from
    // 1, hence the - 1 in the indices below.
    ASSERT_EQ(Run(TagSpec{.version = 5100}), kHtOk);
    // Codes up to 10 go to slot code + 1; 12 to slot 24, 20 to slot 13 (the ink limit).
    EXPECT_EQ(Output().inkd[1 - 1], 7);
    // Code 12 does not follow the code + 1 rule, which would put the 9 in slot 13, where the limit
    // belongs.
    EXPECT_EQ(Output().inkd[24 - 1], 9);
    EXPECT_EQ(Output().inkd[13 - 1], 255);
    // The light inks (codes 14 and 15, the last two columns) are emptied in a ten-channel table.
    for (int32_t r = 0; r < 256; ++r) {
        // The block held r x 16 + 8 and r x 16 + 9 here, so a zero proves the clearing.
        EXPECT_EQ(Output().levels[r][8], 0);
        EXPECT_EQ(Output().levels[r][9], 0);
    }
    // Row 10, column 0 is 10 x 16 + 0: the other inks pass through unchanged.
    EXPECT_EQ(Output().levels[10][0], 160);
}

TEST_F(FamilyBCmIcTest, InkLimit) {
    // 4080 x 200 / 255 = 3200: a heaviest row of 3200 is left alone, one of 3201 is cut to the limit.
    // A heaviest row whose code-4 level (column 1) is 0 keeps codes 1 and 4 (factor 1) and still scales
    // the others; a row of code 1 alone cannot be reduced, and the rounds end there.
    struct Case {
        const char* what;
        int32_t limit;
        // A plain function pointer, so the lambdas in the table below cannot capture anything.
        uint16_t (*level)(int32_t column);  // of row 255; the other rows are 0
        bool changed;
        bool firstColumnKept;
    };
    // The rows sum to 5 x 640 = 3200, 641 + 4 x 640 = 3201, 4 x 1020 = 4080 against a limit of
    // 4080 x 100 / 255 = 1600, and 4000 against 160. Columns 8 and 9 are 0 throughout, so emptying
    // the light inks cannot count as a change.
    const Case cases[] = {
        {"3200 at limit 200", 200, [](int32_t c) { return static_cast<uint16_t>(c < 5 ? 640 : 0); }, false, true},
        {"3201 at limit 200", 200, [](int32_t c) { return static_cast<uint16_t>(c == 0 ? 641 : c < 5 ? 640 : 0); },
         true, false},
        {"code 4 is 0", 100, [](int32_t c) { return static_cast<uint16_t>(c == 1 || c > 4 ? 0 : 1020); }, true,
         true},
        {"code 1 alone", 10, [](int32_t c) { return static_cast<uint16_t>(c == 0 ? 4000 : 0); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Index 0 makes the full scale 4080 instead of the default 65280, under which none of
        // these rows would reach its limit. The lambda refers to c, so the spec must not outlive
        // this pass of the loop.
        TagSpec spec{.maxIndex = 0, .inkLimit = c.limit, .level = [&](int32_t i, int32_t column) {
                         return i == 255 ? c.level(column) : uint16_t{0};
                     }};
        ASSERT_EQ(Run(spec), kHtOk);
        int64_t sum = 0;
        bool changed = false;
        for (int32_t column = 0; column < 10; ++column) {
            sum += Output().levels[255][column];
            changed = changed || Output().levels[255][column] != c.level(column);
        }
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(Output().levels[255][0] == c.level(0), c.firstColumnKept);
        // The sum is compared for limit 200 alone; the code-1 row, for one, stays at 4000, far
        // above its 160.
        if (c.limit == 200) {
            EXPECT_LE(sum, 3200);
        }
        EXPECT_EQ(familyB::CmIcDelete(engine_), kHtOk);
        engine_ = nullptr;
    }
}

TEST_F(FamilyBCmIcTest, Options) {
    // The options carry pointers to these values and buffers, so they must stay alive until the
    // last Run.
    const int32_t scale100 = 100;
    const int32_t scale512 = 512;
    // A calibration file of ten pairs {offset, ink id} for the ten inks, every table t x 16 + ink, as
    // long as the least its size field may say (128 bytes and a table a channel).
    const int32_t inkIds[10] = {0, 1, 2, 3, 4, 5, 7, 11, 14, 15};
    // 128 + 10 x 512 = 5248 bytes. The tables take bytes 112 to 5231, which leaves 16 spare at the
    // end.
    Bytes file(128 + 10 * 512, 0);
    HtWriteLe32(file.data(), static_cast<uint32_t>(file.size()));
    HtWriteLe32(file.data() + 24, 10);
    for (int32_t k = 0; k < 10; ++k) {
        // The ten pairs fill bytes 32 to 111, so the first table starts right behind them at 112
        // and each next one 512 bytes on, 256 values of two bytes.
        HtWriteLe32(file.data() + 32 + 8 * k, 112 + 512 * k);
        HtWriteLe32(file.data() + 36 + 8 * k, inkIds[k]);
        for (int32_t j = 0; j < 256; ++j) HtWriteLe16(file.data() + 112 + 512 * k + 2 * j, j * 16 + inkIds[k]);
    }
    Bytes torn = file;
    torn.resize(file.size() - 1);  // shorter than its size field says
    Bytes shortList = file;
    // 700 pairs of 8 bytes from byte 32 would end at 5632, past the file's 5248.
    HtWriteLe32(shortList.data() + 24, 700);  // more pairs than the data hold
    // The two records differ in a single byte, 9 against 0. That byte decides between printer data
    // and no calibration.
    const uint8_t printer[] = {0, 4, 0, 0, 9, 0};
    const uint8_t blank[] = {0, 4, 0, 0, 0, 0};

    struct Case {
        const char* what;
        std::vector<CmOption> options;
        int32_t status;
        int32_t scale;
        int32_t mode;
    };
    // Scale 1024 means unchanged and is the value without an option. Refused cases carry 0 for
    // scale and mode, which are not compared with the engine.
    const Case cases[] = {
        {"no option", {}, kHtOk, 1024, familyB::kIcNoCalibration},
        {"scale 100", {{kCmOptionDuty, &scale100, 4}}, kHtBadArgument, 0, 0},
        {"scale 512", {{kCmOptionDuty, &scale512, 4}}, kHtOk, 512, familyB::kIcNoCalibration},
        {"calibration file", {{kCmOptionCalibFile, file.data(), file.size()}}, kHtOk, 1024,
         familyB::kIcCalibrationFile},
        {"torn calibration file", {{kCmOptionCalibFile, torn.data(), torn.size()}}, kHtBadArgument, 0, 0},
        {"pair count past the data", {{kCmOptionCalibFile, shortList.data(), shortList.size()}}, kHtBadArgument, 0,
         0},
        {"printer data", {{kCmOptionPrinterCalib, printer, sizeof printer}}, kHtOk, 1024, familyB::kIcPrinterData},
        {"blank printer data", {{kCmOptionPrinterCalib, blank, sizeof blank}}, kHtOk, 1024, familyB::kIcNoCalibration},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must precede Run, because Create builds the option list from options_.
        options_ = c.options;
        EXPECT_EQ(Run(), c.status);
        if (c.status == kHtOk) {
            EXPECT_EQ(engine_->levelScale, c.scale);
            EXPECT_EQ(Output().settings.calibrationMode, c.mode);
            EXPECT_EQ(Output().settings.inkSetType, 16);
            // The name comes from the ink_set column of the selected key-table row.
            EXPECT_STREQ(Output().settings.inkSetName, "Pro10");
            // The level scale is applied after the last block: row 100 of column 0 is 1600.
            EXPECT_EQ(Output().levels[100][0], 1600 * c.scale / 1024);
        }
        if (c.mode == familyB::kIcCalibrationFile) {
            // Entry 3 of the curve for ink 7 is 55 when the file's table is used; the added ink id
            // tells it from the 48 of a curve without a file.
            EXPECT_EQ(Output().inkCurves12[6][3], 3 * 16 + 7);
            EXPECT_EQ(Output().inkCurves12[9][255], 255 * 16 + 15);
        } else if (c.status == kHtOk) {
            // Without a calibration file the curve is the straight line of 16 a step, 3 x 16 = 48,
            // with printer data as well.
            EXPECT_EQ(Output().inkCurves12[6][3], 48);
        }
        if (c.mode == familyB::kIcPrinterData) {
            EXPECT_EQ(Output().settings.hasPrinterData, 1);
        }
        EXPECT_EQ(familyB::CmIcDelete(engine_), kHtOk);
        engine_ = nullptr;
    }
    // 1000 x 512 / 1024 = 500.
    uint16_t halved[1] = {1000};
    CmIcScaleLevels(halved, 512, 1);
    EXPECT_EQ(halved[0], 500);
    uint16_t doubled[1] = {40000};
    // 40000 x 2048 / 1024 = 80000 does not fit 16 bits; the result stops at 65280, the top of the
    // level range, and does not wrap.
    CmIcScaleLevels(doubled, 2048, 1);
    EXPECT_EQ(doubled[0], 65280);
}

// Goes through CmNew and the table InstallLibrary fills, not straight to CmIcNew. It uses no
// fixture, so it pairs MemInit and MemTerm itself.
TEST(FamilyBLibraryColourTest, KindSevenWithoutAdjustmentLeavesNoHandle) {
    MemInit();
    familyB::InstallLibrary();
    CmParam cm{};
    cm.intent = kCmIntentTextConfigured;
    HalftoneParam param{};
    // These fields hold values other tests create engines with, which leaves the null adjustment
    // as the reason for the refusal.
    param.mode = 1;
    param.inkSetType = 16;
    param.outputBits = 2;
    int32_t next = 0;
    // A non-null start value shows that CmNew itself clears the handle on failure.
    CmObject* object = reinterpret_cast<CmObject*>(1);
    EXPECT_EQ(CmNew(&cm, &param, 0, &next, &object), kHtBadArgument);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(MemLiveCount(), 0);
    MemTerm();
}

// The engine of a ten- or eight-ink job fed the key table given (or the corpus one) and, when it
// selects CMM-ID 100, the tagged block given.
int32_t FeedEngine(int32_t inkSetType, const uint8_t* text, size_t textSize, const uint8_t* tagged,
                   size_t taggedSize) {
    // Non-zero in each field, so that the adjustments have an effect on the tables, unlike the
    // mostly zero record of the fixture.
    CmAdjustParam adjust{10, -20, 180, 5, -5, 3, -3, -10, 1};
    CmParam cm{};
    cm.intent = kCmIntentTextConfigured;
    cm.mediaKind = 20;
    cm.adjustment = &adjust;
    HalftoneParam param{};
    param.mode = 1;
    param.inkSetType = inkSetType;
    param.hRes = param.vRes = 720;
    param.outputBits = 2;
    CmIcEngine* engine = nullptr;
    int32_t next = 0;
    int32_t status = familyB::CmIcNew(&cm, &param, 0, &next, &engine);
    if (status == kHtOk) status = familyB::CmIcSetResource(engine, text, textSize, &next);
    // A mutated or different key table may select another id; the tagged block is then not fed and
    // the key table's status is returned.
    if (status == kHtOk && tagged && next == 100) status = familyB::CmIcSetResource(engine, tagged, taggedSize, &next);
    // Reached on success and on failure alike, so no input leaves its engine behind.
    familyB::CmIcDelete(engine);
    return status;
}

// The status is dropped because a refusal is a proper answer to mutated text; what matters is that
// the parser survives it.
int FuzzIcKeyTable(const uint8_t* data, size_t size) {
    MemInit();
    FeedEngine(16, data, size, nullptr, 0);
    return 0;
}

int FuzzIcTagged(const uint8_t* data, size_t size) {
    MemInit();
    // An intact key table is needed for the mutated bytes to reach the tagged-block reader at all.
    const Bytes text = platform::test_support::LoadCorpusFile(std::string(FAMILYB_CORPUS) + "/ic_key_table/two_rows.txt");
    // Both types are tried, because a block with the wrong channel count for its type is refused.
    for (const int32_t inkSetType : {9, 16}) FeedEngine(inkSetType, text.data(), text.size(), data, size);
    return 0;
}

void RunTarget(const std::string& target, platform::test_support::FuzzEntry entry) {
    SCOPED_TRACE(target);
    // The byte values include the slash, space and newline that structure the key table; the
    // shorts and words are small counts and the extremes of their ranges, aimed at size and offset
    // fields.
    const platform::test_support::Mutator mutator({.bytes = {0, 1, 2, 3, '/', ' ', '\n', 0x7F, 0x80, 0xFF},
                                                   .shorts = {0, 1, 0x7FFF, 0xFFFF},
                                                   .words = {0, 1, 10, 0x7FFFFFFF, 0xFFFFFFFF}});
    platform::test_support::RunMutations(
        platform::test_support::LoadCorpus(std::string(FAMILYB_CORPUS) + "/" + target), 1500, 20261217, mutator,
        entry);
    MemInit();
}

// Checks the unmutated seeds: if they were refused, mutations of them would seldom get past the
// first checks.
TEST(FamilyBFuzz, TheTaggedCorpusPassesWithTheAdjustments) {
    MemInit();
    const std::string corpus = std::string(FAMILYB_CORPUS);
    const Bytes text = platform::test_support::LoadCorpusFile(corpus + "/ic_key_table/two_rows.txt");
    const Bytes ten = platform::test_support::LoadCorpusFile(corpus + "/ic_tagged/v5000_ten.bin");
    const Bytes eight = platform::test_support::LoadCorpusFile(corpus + "/ic_tagged/v5100_eight.bin");
    // two_rows.txt has to select CMM-ID 100, since with another id FeedEngine returns kHtOk
    // without reading the block.
    EXPECT_EQ(FeedEngine(16, text.data(), text.size(), ten.data(), ten.size()), kHtOk);
    EXPECT_EQ(FeedEngine(9, text.data(), text.size(), eight.data(), eight.size()), kHtOk);
    EXPECT_EQ(MemLiveCount(), 0);
}

TEST(FamilyBFuzz, IcKeyTable) {
    // The name is also the corpus folder under FAMILYB_CORPUS, so it must match the directory.
    RunTarget("ic_key_table", FuzzIcKeyTable);
}
TEST(FamilyBFuzz, IcTagged) {
    RunTarget("ic_tagged", FuzzIcTagged);
}

}  // namespace
