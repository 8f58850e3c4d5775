/*
 * Builds a valid ink table source whose values are easy to predict, turns it into the bytes of a
 * resource block, and finds a tag's data in that block. Tests can edit the source before it is
 * written, or patch the finished bytes at an offset from TagOffset.
 */
#include "pa_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/le_fields.h"

namespace familye::test {

IcColourTableSource RampInkTable() {
    IcColourTableSource s;
    s.version = 5000;
    s.codes = {1, 4, 2, 5, 3, 0, 7, 11};
    s.baseGamma = 220;
    s.maxIndex = 3;
    s.inkd[kIcInkLimitIndex] = 1020;
    for (int i = 0; i < 256; ++i) {
        s.inputLevels.push_back(static_cast<uint8_t>(i));
        s.rows.emplace_back(s.codes.size(), static_cast<uint16_t>(i * 128));
    }
    s.balanceType = 1;
    for (const uint8_t code : s.codes) {
        IcColourTableSource::Balance b;
        b.code = code;
        b.points = {-40, 40, -10, 10};
        b.curve = {30, -30, 0, 20, -10, 5};
        s.balances.push_back(b);
    }
    return s;
}

std::vector<uint8_t> InkTableBlock(const IcColourTableSource& source) {
    std::vector<uint8_t> block;
    std::string error;
    EXPECT_TRUE(WriteIcColourTable(source, &block, &error)) << error;
    return block;
}

// The tag count is at byte 20 and the entries start at 24, eight bytes each: a four-character tag,
// then its offset. Entry 2 thus has its tag at 40 and its offset at 44.
size_t TagOffset(const std::vector<uint8_t>& block, const char* tag) {
    const uint32_t count = HtReadLe32(block.data() + 20);
    for (uint32_t e = 0; e < count; ++e) {
        if (std::memcmp(block.data() + 24 + 8 * e, tag, 4) == 0) return HtReadLe32(block.data() + 28 + 8 * e);
    }
    ADD_FAILURE() << "no tag " << tag;
    return 0;
}

}  // namespace familye::test
