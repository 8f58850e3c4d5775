// The family-C method-2 object: its default dither matrices by ratio code, the level-table header
// under the family's signature, level entries that are skipped or have no slot, the error rows'
// reach, and the ic_data tag reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "c2_colour_output.h"
#include "cm_ic_test_blocks.h"
#include "engine/status.h"
#include "engine_test_support.h"
#include "familyC/ht2_object_c.h"

namespace {

// Resource 991 of this family: the core's header with the family's eight-byte signature.
Bytes FamilyHeader(const std::vector<std::array<int32_t, 3>>& entries) {
    Bytes block = cm_ic_test::CalibrationHeader(2, 3, 1, entries);
    memcpy(block.data(), "HL<cctcn", 8);
    return block;
}

class FamilyCHt2ObjectTest : public MemJobTest {
protected:
    void TearDown() override {
        if (object_) {
            EXPECT_EQ(familyC::Ht2Delete(object_), kHtOk);
        }
        EXPECT_EQ(MemLiveCount(), 0);
    }
    int32_t Create() {
        int32_t first = 0;
        const int32_t status = familyC::Ht2Create(param_, colour_.table, &first, &object_);
        if (status == kHtOk) {
            EXPECT_EQ(first, 600);
        }
        return status;
    }
    int32_t Feed(const Bytes& block, int32_t* next) {
        return Ht2SetResource(object_, block.data(), block.size(), next);
    }
    // Colour tables and dither matrix; the number asked for after the matrix.
    void SetUpTo(int32_t* next) {
        ASSERT_EQ(Create(), kHtOk);
        ASSERT_EQ(Feed(cm_ic_test::DotTableForm4Kind9(), next), kHtOk);
        ASSERT_EQ(Feed(cm_ic_test::DitherMatrix(8, 4), next), kHtOk);
    }

    C2ColourOutput colour_;
    HalftoneParam param_ = cm_ic_test::Param();
    Ht2Object* object_ = nullptr;
};

TEST_F(FamilyCHt2ObjectTest, RatioCodeChoosesTheFamilysDefaultDither) {
    struct Case {
        int32_t hRes, vRes, status, ratioCode, dither;
    };
    const Case cases[] = {
        {720, 720, kHtOk, 0, 701}, {720, 360, kHtOk, 1, 704},      {1440, 360, kHtOk, 2, 702},
        {360, 720, kHtOk, 3, 703}, {720, 240, kHtBadData, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hRes << " x " << c.vRes);
        MemInit();
        param_.hRes = c.hRes;
        param_.vRes = c.vRes;
        ASSERT_EQ(Create(), c.status);
        if (c.status != kHtOk) {
            EXPECT_EQ(MemLiveCount(), 0);  // nothing left behind
            continue;
        }
        EXPECT_EQ(object_->ratioCode, c.ratioCode);
        int32_t next = 0;
        ASSERT_EQ(Feed(cm_ic_test::DotTableForm4Kind9(), &next), kHtOk);
        EXPECT_EQ(next, c.dither);
        EXPECT_EQ(familyC::Ht2Delete(object_), kHtOk);
        object_ = nullptr;
    }
    // A dither number in the colour output wins.
    MemInit();
    colour_.table.ditherResource = 702;
    param_ = cm_ic_test::Param();
    ASSERT_EQ(Create(), kHtOk);
    int32_t next = 0;
    ASSERT_EQ(Feed(cm_ic_test::DotTableForm4Kind9(), &next), kHtOk);
    EXPECT_EQ(next, 702);
}

TEST_F(FamilyCHt2ObjectTest, TheChainEndsAfterTheDitherUnlessTheTableFlagIsOne) {
    int32_t next = 0;
    SetUpTo(&next);
    EXPECT_EQ(next, -1);
    EXPECT_TRUE(object_->sequenceEnded);
    EXPECT_EQ(Feed(cm_ic_test::DitherMatrix(8, 4), &next), kHtBadData);  // out of order

    EXPECT_EQ(familyC::Ht2Delete(object_), kHtOk);
    object_ = nullptr;
    colour_.LevelTablesFollow(6, 64);
    SetUpTo(&next);
    EXPECT_EQ(next, kHt2CalibrationResource);
    // The core's four-byte signature is not the family's.
    EXPECT_EQ(Feed(cm_ic_test::CalibrationHeader(2, 3, 1, {{1, 0, 1}}), &next), kHtBadData);

    EXPECT_EQ(familyC::Ht2Delete(object_), kHtOk);
    object_ = nullptr;
    SetUpTo(&next);
    ASSERT_EQ(Feed(FamilyHeader({{1, 0, 1}}), &next), kHtOk);
    EXPECT_EQ(next, 500);
    ASSERT_EQ(Feed(cm_ic_test::CalibrationTables({1}, 128), &next), kHtOk);
    EXPECT_EQ(next, -1);
    EXPECT_TRUE(object_->sequenceEnded);
}

TEST_F(FamilyCHt2ObjectTest, LevelEntriesSkippedOrWithoutASlot) {
    colour_.LevelTablesFollow(6, 64);
    int32_t next = 0;
    SetUpTo(&next);
    // Ink id 255 is skipped: no table is rebuilt, the lookup reads the tables as read.
    ASSERT_EQ(Feed(FamilyHeader({{255, 0, 1}}), &next), kHtOk);
    ASSERT_EQ(Feed(cm_ic_test::CalibrationTables({1}, 200), &next), kHtOk);
    EXPECT_FALSE(object_->calibrated);
    for (const CmIcDotEntry& e : object_->dotTables[1][0]) ASSERT_EQ(e.large, 0);

    // Ink id 12 has no slot, even with a table of its own.
    EXPECT_EQ(familyC::Ht2Delete(object_), kHtOk);
    object_ = nullptr;
    SetUpTo(&next);
    ASSERT_EQ(Feed(FamilyHeader({{12, 0, 1}}), &next), kHtOk);
    EXPECT_EQ(Feed(cm_ic_test::CalibrationTables({12}, 128), &next), kHtBadData);
}

TEST_F(FamilyCHt2ObjectTest, ErrorRowsReachThirtyColumnsBeyondEitherEnd) {
    param_.lineCapacity = 720;
    int32_t next = 0;
    SetUpTo(&next);
    // Rows of lineWidth + 60 entries and more, column 0 at entry 30, one after the other in the
    // block after its 120-byte head.
    const int32_t row = static_cast<int32_t>(object_->errorRowB[0] - object_->errorRowA[0]);
    EXPECT_GE(row, 720 + 60);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(object_->errorRowA[0] - 30), object_->lineBufferBlock + 120);
    for (int32_t k = 0; k + 1 < kHt2Channels; ++k)
        EXPECT_EQ(object_->errorRowA[k + 1] - object_->errorRowB[k], row);
    EXPECT_EQ(object_->lineBufferBytes, 120 + 16 * row * 4);
    EXPECT_EQ(Ht2AllocLineBuffers(object_, 720), kHtBadArgument);  // requested twice
}

TEST(FamilyCIcTagTest, ReadsTheNumberOfItsOwnTagOnly) {
    const std::string longNumber = "<ink_num=" + std::string(125, '0') + "8>";  // 127 characters with the ">"
    const std::string tooLong = "<ink_num=" + std::string(126, '0') + "8>";
    struct Case {
        std::string text;
        int32_t status, value;
    };
    const Case cases[] = {
        {"<ink_num=8>", kHtOk, 8},        {"<ink_num=8a>", kHtBadData, -999},
        {"<id_row=1>", kHtBadData, -999}, {"<ink_num=8", kHtBadData, -999},
        {"<ink_num=>", kHtOk, 0},         {"<ink_num=4294967304>", kHtBadData, -999},
        {longNumber, kHtOk, 8},           {tooLong, kHtBadData, -999},  // never a cut value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t value = 5;
        EXPECT_EQ(familyC::IcTagIntValue(c.text, "ink_num", &value), c.status);
        EXPECT_EQ(value, c.value);
    }
}

TEST(FamilyCIcTagTest, TheIcDataBlockReadsItsTagsWithTheFamilysReader) {
    const auto block = [](const std::string& inkNum) {
        return "zzzz\n<ic_data>\n<version=\"10_03\">\n" + inkNum +
               "\n<id_row=1>\n<id=0:50-50-50-50-50-50-50-50>\n<color_cnv=9:Pro8::0:1:2:3:4:5:6:7>\n"
               "<default_id_step=10>\n<default_id_lowest_value=20>\n<default_rank_lower_limmt=0>\n"
               "<default_rank_upper_limmt=40>\n<default_nc_range=2>\n<mode>\n* * single a 1 &\n</mode>\n"
               "</ic_data>\n";
    };
    const auto parse = [](const std::string& text, IcTagReader reader) {
        IcDataRecord record{};
        const IcDataJob job{9, "Pro8", 720, 720, reader};
        return CmIcParseIcData(&record, job, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    };
    EXPECT_EQ(parse(block("<ink_num=8>"), familyC::IcTagIntValue), kHtOk);
    // Leading zeros are digits; a number whose ">" lies past the reader's work buffer is refused.
    EXPECT_EQ(parse(block("<ink_num=" + std::string(20, '0') + "8>"), familyC::IcTagIntValue), kHtOk);
    EXPECT_EQ(parse(block("<ink_num=" + std::string(130, '0') + "8>"), familyC::IcTagIntValue), kHtBadData);
}

}  // namespace
