/*
 * Runs the colour engine with its ink-id stage switched on and reads back which curve row the
 * stage gave to each ink channel. SetUp fills the numbered resources, SetIds passes the ids in as
 * an option, and a test adds resource 990 in its binary or text form before Build feeds a new
 * engine. White then reads a cell whose channels start at 0; as curve row r adds r, the four
 * numbers it returns are the chosen rows themselves. A changed resource or option therefore shows
 * only after another Build.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cm_test_blocks.h"
#include "engine/cm_lut.h"
#include "engine/le_fields.h"
#include "engine/mem.h"
#include "engine/status.h"

namespace {

using namespace cm_test;

// The header row's STAGE column carries this number and SetUp stores the curve table under it; if
// the two differed, FeedLutEngine would look up a missing key and at() would throw.
constexpr int kStageColumn = 50;

// Curve table: row r adds r to every level (clamped at 255).
Bytes AddingCurves(int rows) {
    Bytes curves;
    for (int r = 0; r < rows; ++r)
        for (int v = 0; v < 256; ++v) curves.push_back(static_cast<uint8_t>(std::min(255, v + r)));
    return curves;
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

const char* kTagHead = "zzzz<ic_data>\n<version=\"10_0a\">\n<!-- reference of the test printer -->\n";
// Reference 50, step 1, range 0, lowest value 32 and limits 0 to 36 repeat the numbers of the
// binary test's parameter set 2, so both forms must give rows 18, 28, 8, 18.
const char* kTagValues =
    "<ink_num=4>\n<id_row=1>\n<id=0:50-50-50-50>\n"
    "<default_id_step=1><default_nc_range=0><default_id_lowest_value=32>\n"
    "<default_rank_upper_limmt=36><default_rank_lower_limmt=0>\n";
// The M9 line comes first but does not match the header row's Micro M1, so the stage has to read
// on to the second line.
const char* kTagMode =
    "<mode>\nmicro h_res v_res mode &\nM9 * * dual n1 n1 n1 &\nM1 720 720 single n1 &\n</mode>\n";

class CmInkStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        MemInit();
        param_.mode = 1;
        param_.inputKind = 1;
        param_.inkSetType = 1;
        param_.hRes = param_.vRes = 720;
        param_.outputBits = 2;
        const std::string header = HeaderTable(200, "Diffusion", -1, kStageColumn);
        resources_[0] = Text(header);
        resources_[100] = TaggedTable(TableShape{});
        resources_[610] = LevelTable();
        // The record under byte 9 lists the reverse order, so taking the wrong record would show
        // as 18, 8, 28, 18 instead of 18, 28, 8, 18.
        resources_[980] = {9, 3, 2, 1, 0, 254, 1, 0, 1, 2, 3, 254, 255};  // mode byte 1: identity order
        resources_[kStageColumn] = AddingCurves(40);
        SetIds({50, 60, 40, 50});
    }
    void TearDown() override {
        if (engine_) {
            EXPECT_EQ(CmLutDelete(engine_), kHtOk);
        }
        MemTerm();
    }
    void SetIds(const std::vector<uint8_t>& values) {
        ids_ = {'C', 'W', ':', 1};
        ids_.insert(ids_.end(), values.begin(), values.end());
        ids_.insert(ids_.end(), {254, 255});
        // Filling ids_ may have moved its storage, so the option is rebuilt on the new address;
        // this also drops options that a test has added.
        options_ = {{kCmOptionInkIds, ids_.data()}};
        list_ = {1, options_.data()};
        cm_.optionList = &list_;
    }
    int32_t Build() {
        if (engine_) CmLutDelete(engine_);
        const int32_t status = FeedLutEngine(&cm_, &param_, resources_, &engine_);
        table_ = CmLutGetTable(engine_);
        return status;
    }
    // The white cell: every channel 0 before the conversion.
    std::vector<int> White() const {
        const uint8_t* cell = table_->grid + CmGridBytes(*table_) - 4;
        return {cell[0], cell[1], cell[2], cell[3]};
    }

    std::map<int, Bytes> resources_;
    Bytes ids_;
    std::vector<CmOption> options_;
    CmOptionList list_{};
    CmParam cm_{};
    HalftoneParam param_{};
    CmLutEngine* engine_ = nullptr;
    CmTable* table_ = nullptr;
};

TEST_F(CmInkStageTest, BinaryBlockPicksACurvePerChannel) {
    // Parameter set 2 (step 1, lowest 32, limits 0-36), references 50: r = id - 50 - 32 + 50.
    resources_[990] = {2, 50, 50, 50, 50};
    ASSERT_EQ(Build(), kHtOk);
    EXPECT_EQ(White(), (std::vector<int>{18, 28, 8, 18}));
}

TEST_F(CmInkStageTest, BinaryBlockWithinTheNoChangeRangeChangesNothing) {
    // First byte 45: the references start at byte 0 and parameter set 1 (no-change range 3) applies.
    resources_[990] = {45, 46, 44, 45};
    SetIds({46, 47, 42, 45});
    ASSERT_EQ(Build(), kHtOk);
    EXPECT_EQ(White(), (std::vector<int>{0, 0, 0, 0}));
    // Channel 2 alone leaves the range, yet all four channels are then converted: (1 - 30 + 50) /
    // 2 gives 10 and (-4 - 30 + 50) / 2 gives 8, rounded down.
    SetIds({46, 47, 40, 45});  // 44 - 40 reaches the range: r = (d - 30 + 50) / 2
    ASSERT_EQ(Build(), kHtOk);
    EXPECT_EQ(White(), (std::vector<int>{10, 10, 8, 10}));
}

TEST_F(CmInkStageTest, TagTextReadsTheSameInAnyElementOrder) {
    resources_[990] = Text(std::string(kTagHead) + kTagValues + kTagMode + "</ic_data>");
    ASSERT_EQ(Build(), kHtOk);
    const std::vector<int> first = White();
    EXPECT_EQ(first, (std::vector<int>{18, 28, 8, 18}));
    resources_[990] = Text(std::string(kTagHead) + kTagMode + kTagValues + "< / ic_data >");
    ASSERT_EQ(Build(), kHtOk);
    EXPECT_EQ(White(), first);
}

TEST_F(CmInkStageTest, ColourConversionLineCountsForItsInkKindAndName) {
    const std::string pairs =
        "<color_cnv=1:other::1:1:1:1>\n"  // another ink-set name: skipped
        "<color_cnv=1:::0,1:1:2:3>\n";    // nameless: channel 0 takes the mean of 0 and 1
    resources_[990] = Text(std::string(kTagHead) + kTagValues + pairs + kTagMode + "</ic_data>");
    ASSERT_EQ(Build(), kHtOk);
    // Channel 0 uses (50 + 60) / 2 = 55, hence row 55 - 32 = 23; channel 1 keeps its own id, 60 -
    // 32 = 28.
    EXPECT_EQ(White(), (std::vector<int>{23, 28, 8, 18}));
    const std::string twice = "<color_cnv=1:::0:1:2:3>\n<color_cnv=1:::0:1:2:3>\n";
    resources_[990] = Text(std::string(kTagHead) + kTagValues + twice + kTagMode + "</ic_data>");
    EXPECT_EQ(Build(), kHtBadData);
}

TEST_F(CmInkStageTest, MalformedInputs) {
    resources_[990] = Text(std::string(kTagHead) + "<unknown_name=3>" + kTagMode + "</ic_data>");
    EXPECT_EQ(Build(), kHtBadData);
    resources_[990] = Text(std::string(kTagHead) + kTagValues +
                           "<mode>\nmicro mode &\nM7 single n1 &\n</mode>\n</ic_data>");  // no line matches
    EXPECT_EQ(Build(), kHtBadData);
    resources_[990] = Text("abcd<ic_data></ic_data>");  // the text form must start with "zzzz"
    EXPECT_EQ(Build(), kHtBadData);
    resources_[990] = {2, 50, 50, 50, 50};
    resources_[980] = {1, 0, 1, 2, 7, 254, 255};  // order entry beyond the id width
    EXPECT_EQ(Build(), kHtBadData);
    // A malformed option 512 asks for no stage at all.
    resources_[980] = {1, 0, 1, 2, 3, 254, 255};
    // The option points into ids_, so this edit in place reaches the next Build without another
    // SetIds.
    ids_[0] = 'X';
    ASSERT_EQ(Build(), kHtOk);
    EXPECT_EQ(White(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(CmInkStageTest, Kvdrate2TakesTheCodeCharacters) {
    resources_[610] = KindZeroLevels();
    const std::string mode = "<mode>\nmicro mode &\nM1 kvdrate2 f1 x1 x1 &\n</mode>\n";
    resources_[990] = Text(std::string(kTagHead) + kTagValues + mode + "</ic_data>");
    // Default code "2" against fid 0: d = 52 at every level, curve row (52 - 32) / 1 = 20.
    ASSERT_EQ(Build(), kHtOk);
    EXPECT_EQ(White(), (std::vector<int>{20, 20, 20, 20}));
    const uint8_t codes[] = {1, '3'};
    // Growing options_ can move its elements, so list_ must take the count and the address again.
    // Character '3' is one above the default '2', which moves the row from 20 to 21.
    options_.push_back({kCmOptionIdCodes, codes});
    list_ = {2, options_.data()};
    ASSERT_EQ(Build(), kHtOk);
    EXPECT_EQ(White(), (std::vector<int>{21, 21, 21, 21}));
    // Codes longer than five characters: the stage asks for nothing.
    const uint8_t tooLong[] = {6, '1', '1', '1', '1', '1', '1'};
    options_[1] = {kCmOptionIdCodes, tooLong};
    ASSERT_EQ(Build(), kHtOk);
    EXPECT_EQ(White(), (std::vector<int>{0, 0, 0, 0}));
}

}  // namespace
