/*
 * Builds ink table sets from a list of id and block pairs and checks the order of the copied
 * tables, the reported size and the status of each refusal. The two source blocks hold separate
 * value ranges, so one copied value shows which block it came from.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/ink_table_set.h"
#include "engine/status.h"
#include "engine_test_support.h"

namespace {

class InkTableSetTest : public MemJobTest {
protected:
    // A source block: 4 bytes of head, then 256 values base + i.
    static Bytes SourceBlock(int32_t base) {
        Bytes block(4 + 1024);
        for (int32_t i = 0; i < 256; ++i) {
            const int32_t value = base + i;
            memcpy(block.data() + 4 + 4 * i, &value, 4);
        }
        return block;
    }
    // The blocks stand before list_ because members are initialised in declaration order and list_
    // stores pointers into them.
    Bytes cyan_ = SourceBlock(1000);
    Bytes black_ = SourceBlock(5000);
    HtInkTableSource list_[2] = {{1, cyan_.data()}, {0, black_.data()}};
};

TEST_F(InkTableSetTest, TablesFollowTheOrderOfTheIds) {
    const int32_t ids[] = {0, 1};
    int32_t status = -1;
    int32_t size = 0;
    HtInkTableSet* set = HtInkTableSetNew(&status, &size, ids, 2, list_, 2, 7, 8);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(status, kHtOk);
    EXPECT_EQ(size, 2 * 1028 + 100);
    std::vector<int32_t> copy(512);
    EXPECT_EQ(HtInkTableSetCopy(set, copy.data()), 1);
    // The source list names id 1 first, but ids asks for 0 first, so black leads: 5000 + 3, then
    // 1000 + 3 one table later.
    EXPECT_EQ(copy[3], 5003);
    EXPECT_EQ(copy[256 + 3], 1003);
    EXPECT_EQ(set->value, 7);
    EXPECT_EQ(set->idList[1], 1);
    EXPECT_EQ(HtInkTableSetDelete(set), kHtOk);
}

TEST_F(InkTableSetTest, RefusalsGiveTheirStatus) {
    const int32_t ids[] = {1, 4};
    int32_t status = -1;
    int32_t size = 0;
    // Id 4 has no source, which is bad data; 17 ids or an empty source list are bad arguments.
    EXPECT_EQ(HtInkTableSetNew(&status, &size, ids, 2, list_, 2, 0, 0), nullptr);
    EXPECT_EQ(status, kHtBadData);
    EXPECT_EQ(HtInkTableSetNew(&status, &size, ids, 17, list_, 2, 0, 0), nullptr);
    EXPECT_EQ(status, kHtBadArgument);
    EXPECT_EQ(HtInkTableSetNew(&status, &size, ids, 1, list_, 0, 0, 0), nullptr);
    EXPECT_EQ(status, kHtBadArgument);

    testing::internal::CaptureStderr();
    MemSetUserError("lock", 5);  // the id list of the second set (after the three of the first)
    EXPECT_EQ(HtInkTableSetNew(&status, &size, ids, 1, list_, 2, 0, 0), nullptr);
    EXPECT_EQ(status, kHtLockFailed);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(HtInkTableSetDelete(nullptr), kHtOk);
}

}  // namespace
