#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/halftone_library.h"
#include "engine/ht1_method.h"
#include "engine/le_fields.h"
#include "ht1_test_tables.h"

namespace {

class Ht1InfoTest : public MemJobTest {
protected:
    void TearDown() override {
        for (Ht1Object* object : {made_, read_}) {
            if (object) {
                EXPECT_EQ(Ht1Delete(object), kHtOk);
            }
        }
    }

    // An object made from resources, its matrix with kept value `kept`, and its information block.
    Bytes MakeInfo(int32_t kept) {
        const CmTable* tables[2] = {&colour_.table, nullptr};
        int32_t next = 0;
        EXPECT_EQ(Ht1New(&param_, tables, &next, &made_), kHtOk);
        EXPECT_EQ(Ht1SetResource(made_, nullptr, 0, &next), kHtOk);
        Bytes matrix = MatrixBlock(2, 4, 4, Ht1InkCountFromSet(param_.inkSetType));
        matrix[24] = static_cast<uint8_t>(kept);
        EXPECT_EQ(Ht1SetResource(made_, matrix.data(), matrix.size(), &next), kHtOk);
        int32_t length = 0;
        const auto* info = static_cast<const uint8_t*>(Ht1GetInfo(made_, &length));
        if (!info) return {};
        return Bytes(info, info + length);
    }

    // Offset of the data of the first entry with the tag, or 0.
    static size_t Find(const Bytes& info, uint32_t tag) {
        for (size_t at = 0; at + 8 <= info.size();) {
            const uint32_t t = HtReadLe32(&info[at]);
            if (t == tag) return at + 8;
            if (t == 0) break;
            at += 8 + HtReadLe32(&info[at + 4]);
        }
        return 0;
    }

    HalftoneParam param_ = Ht1TestParam(1440);
    TestColourTable colour_{5, 8};
    Ht1Object* made_ = nullptr;
    Ht1Object* read_ = nullptr;
};

TEST_F(Ht1InfoTest, BlockRoundTripsAnEightInkObject) {
    const Bytes info = MakeInfo(2);
    ASSERT_FALSE(info.empty());
    // Dot levels first, slot 0 under tag 0x10004; the grid last, then the end entry.
    EXPECT_EQ(HtReadLe32(&info[0]), 0x10004u);
    EXPECT_EQ(HtReadLe32(&info[4]), 3u * 512 + 16);
    EXPECT_EQ(HtReadLe32(&info[info.size() - 8]), 0u);
    const size_t grid = Find(info, 1);
    ASSERT_NE(grid, 0u);
    // Node bytes come back in channel order, channels 4 and 5 uncrossed.
    EXPECT_EQ(std::memcmp(&info[grid + 16], colour_.grid.data(), 8), 0);
    const size_t offsets = Find(info, 0x30003 + 7);
    EXPECT_EQ(HtReadLe16(&info[offsets + 4]), 22);

    ASSERT_EQ(Ht1NewFromInfo(info.data(), info.size(), &read_), kHtOk);
    const Ht1State& a = *made_->state;
    const Ht1State& b = *read_->state;
    EXPECT_EQ(std::memcmp(a.grids[0], b.grids[0], sizeof(uint32_t) * 2 * kHt1GridNodes), 0);
    EXPECT_EQ(b.grids[1], b.grids[0]);
    EXPECT_EQ(std::memcmp(a.dotTables, b.dotTables, sizeof a.dotTables), 0);
    EXPECT_EQ(std::memcmp(a.gridLevelMap, b.gridLevelMap, sizeof a.gridLevelMap), 0);
    EXPECT_EQ(std::memcmp(a.matrix, b.matrix, sizeof(int16_t) * 18), 0);
    for (int32_t w : {0, 1, 4, 5, 6, 19, 20}) EXPECT_EQ(a.matrixHeader[w], b.matrixHeader[w]) << w;
    EXPECT_EQ(read_->kind, kHt1KindTwoBit);

    // After its band layout the object runs bands like one made from resources.
    ASSERT_EQ(Ht1SetBand(read_, {1440, 720, 0, 0, 64, 1, 0, 1}), kHtOk);
    EXPECT_EQ(b.ratioMode, kRatioHDouble);
    EXPECT_EQ(b.diffusionThresholds[255], a.diffusionThresholds[255]);
    EXPECT_EQ(b.previousLineNumber, -4);
    EXPECT_NE(b.errorRowA[7], nullptr);
    EXPECT_EQ(Ht1SetBand(nullptr, {}), kHtBadArgument);
}

TEST_F(Ht1InfoTest, BlocksTheObjectCannotBeMadeFromAreRefused) {
    // Four inks: four dot-levels entries and four offsets entries without data.
    param_.inkSetType = 1;
    const Bytes four = MakeInfo(2);
    ASSERT_FALSE(four.empty());
    const size_t offsets = Find(four, 0x30006);
    ASSERT_NE(offsets, 0u);
    EXPECT_EQ(HtReadLe32(&four[offsets]), 0u);
    EXPECT_EQ(Find(four, 0x10005), 0u);
    HalftoneObject* object = nullptr;
    EXPECT_EQ(HalftoneNewFromResource(&object, four.data(), four.size()), kHtBadData);
    Ht1Delete(made_);
    made_ = nullptr;

    param_.inkSetType = 9;
    Bytes info = MakeInfo(5);  // a kept value other than 2
    EXPECT_EQ(Ht1NewFromInfo(info.data(), info.size(), &read_), kHtBadData);
    const size_t matrix = Find(info, 0x30001);
    HtWriteLe16(&info[matrix + 10], 2);
    const size_t levels = Find(info, 0x20001);
    std::swap(info[levels + 6 + 10], info[levels + 6 + 11]);  // levels fall once
    EXPECT_EQ(Ht1NewFromInfo(info.data(), info.size(), &read_), kHtBadData);
    std::swap(info[levels + 6 + 10], info[levels + 6 + 11]);
    ASSERT_EQ(HalftoneNewFromResource(&object, info.data(), info.size()), kHtOk);
    EXPECT_EQ(HalftoneDelete(object), kHtOk);

    // An entry that reaches beyond the block.
    info.resize(info.size() - 100);
    EXPECT_EQ(Ht1NewFromInfo(info.data(), info.size(), &read_), kHtBadData);
    EXPECT_EQ(read_, nullptr);
}

}  // namespace
