// The item list of chart records: layouts as written and read, and lists that
// leave their byte count.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "chart_test_items.h"
#include "common/le_bytes.h"

namespace workflow::test {
namespace {

// Leaves the last Next result in end: 0 when the chain finished, kChartBadItem when an item was
// refused. Items read before a refusal are still returned.
std::vector<ChartItem> Walk(const std::vector<uint8_t>& list, int& end) {
    ChartItemWalker walker(list.data(), static_cast<int32_t>(list.size()));
    std::vector<ChartItem> items;
    ChartItem item;
    while ((end = walker.Next(item)) == 1) items.push_back(item);
    return items;
}

// Only entry 1 of the two is filled in, so a reader that takes the wrong entry or stride finds
// other values.
ChartRecolour Recolour() {
    ChartRecolour item;
    item.chosenEntry = 1;
    item.entries.resize(2);
    item.entries[1].RESX = 1440;
    item.entries[1].RESY = 720;
    item.entries[1].width = -1;
    item.entries[1].valueCount = 4;
    item.entries[1].findColour[2] = 7;
    item.entries[1].replaceColour[3] = 9;
    return item;
}

TEST(ChartItems, EveryKindReadsBackAtItsOffsetsWithEvenLengths) {
    const ChartPatchBlock block = PatchBlock(3, 5, 4);
    const std::vector<uint8_t> list =
        ItemList(block, Text("odd"), Recolour(), Picture("/a/logo.tif", -1, 2.5), Text("even"));
    // Header + data, padded to even: 74 + 80, 374 + 3 + 1, 10 + 340, 28 + 11 + 1, 374 + 4.
    ASSERT_EQ(list.size(), 154u + 378 + 350 + 40 + 378);
    // The next offset sits at byte 2 of an item, after its type, and counts from the start of the
    // list: the second item begins at 154.
    EXPECT_EQ(LeReader(list.data() + 2).I32(), 154);
    EXPECT_EQ(LeReader(list.data() + 154 + 370).I32(), 3);  // text length field
    EXPECT_EQ(list[154 + 377], 0);                          // the pad byte after an odd text
    // The recolour item starts at 154 + 378 = 532. Its header takes 10 bytes and each entry 170,
    // so entry 1 begins 180 bytes in.
    EXPECT_EQ(LeReader(list.data() + 532 + 10 + 170).I16(), 1440);
    EXPECT_EQ(LeReader(list.data() + 532 + 10 + 172).I16(), 720);

    int end = -1;
    const std::vector<ChartItem> items = Walk(list, end);
    EXPECT_EQ(end, 0);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].patchBlock.values, block.values);
    // Five patches of four samples at four bytes each.
    EXPECT_EQ(items[0].patchBlock.valueBytes, 80);
    EXPECT_EQ(items[1].text.text, "odd");
    EXPECT_EQ(items[2].recolour.entries[1].RESY, 720);
    EXPECT_EQ(items[2].recolour.entries[1].width, -1);
    EXPECT_EQ(items[2].recolour.entries[1].replaceColour[3], 9);
    EXPECT_EQ(items[3].picture.path, "/a/logo.tif");
    EXPECT_EQ(items[3].picture.x, -1);
    EXPECT_EQ(items[4].offset, 154 + 378 + 350 + 40);
    // A next offset of 0 marks the last item.
    EXPECT_EQ(items[4].nextOffset, 0);
}

TEST(ChartItems, WalkEndsAtAnItemOfAnotherType) {
    std::vector<uint8_t> list = ItemList(Text("a"), Text("b"));
    // Each one-letter text takes 374 + 1 + 1 = 376 bytes, so this overwrites the type of the
    // second item. An unknown type ends the walk like a normal end, without an error.
    LeWriter(list.data() + 376).I16(9);
    int end = -1;
    EXPECT_EQ(Walk(list, end).size(), 1u);
    EXPECT_EQ(end, 0);
}

// Each forgery of a valid two-item list (patch block, then text) gives 27 and
// reads nothing outside the list (the list is exactly its size under ASan).
TEST(ChartItems, ForgedListsAreRefused) {
    const std::vector<uint8_t> valid = ItemList(PatchBlock(2, 2, 3), Text("label"));
    // The text item follows the 74-byte patch header and 2 patches x 3 samples x 4 bytes = 24
    // bytes of values.
    const size_t text = 74 + 24;
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> forge;
    };
    // Each forgery breaks one field and leaves the rest valid. The limits are tight where they can
    // be: "label" and its pad byte leave 6 bytes, so a text length of 7 is one too many, and three
    // patches would need 36 value bytes where 24 are stored.
    const Case cases[] = {
        {"next offset backwards", [](auto& l) { LeWriter(l.data() + 2).I32(-6); }},
        {"next offset onto itself", [](auto& l) { LeWriter(l.data() + text + 2).I32(text); }},
        {"next offset past the list",
         [](auto& l) { LeWriter(l.data() + 2).I32(static_cast<int32_t>(l.size())); }},
        {"next offset leaves no header",
         [](auto& l) { LeWriter(l.data() + 2).I32(static_cast<int32_t>(l.size() - 4)); }},
        {"text length past the list", [](auto& l) { LeWriter(l.data() + text + 370).I32(7); }},
        {"negative text length", [](auto& l) { LeWriter(l.data() + text + 370).I32(-1); }},
        {"value bytes past the list", [](auto& l) { LeWriter(l.data() + 70).I32(0x7FFFFFFF); }},
        {"values short of the patches", [](auto& l) { LeWriter(l.data() + 8).I32(3); }},
        {"value count above 16", [](auto& l) { LeWriter(l.data() + 68).U16(17); }},
        {"unknown unit", [](auto& l) { LeWriter(l.data() + 34).U16(3); }},
        {"list cut inside a header", [](auto& l) { l.resize(text + 100); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> list = valid;
        c.forge(list);
        // Drops the spare capacity a shortened list keeps, so that a read past its end leaves the
        // allocation and ASan can report it.
        list.shrink_to_fit();
        // Starts at a value neither outcome uses, so the check cannot pass on a leftover.
        int end = -1;
        Walk(list, end);
        EXPECT_EQ(end, kChartBadItem) << c.name;
    }
}

TEST(ChartItems, ForgedRecolourAndPictureItemsAreRefused) {
    std::vector<uint8_t> chosen = ItemList(Recolour());
    LeWriter(chosen.data() + 6).U16(2);  // only entries 0 and 1
    std::vector<uint8_t> count = ItemList(Recolour());
    // Three entries need 510 bytes, but only 340 follow the header.
    LeWriter(count.data() + 8).U16(3);
    std::vector<uint8_t> path = ItemList(Picture("/x.tif", 0, 0));
    // The path has 6 characters and an even total length, so there is no pad byte and a length of
    // 7 runs one byte past the list.
    LeWriter(path.data() + 24).I32(7);
    for (const auto* list : {&chosen, &count, &path}) {
        int end = -1;
        Walk(*list, end);
        EXPECT_EQ(end, kChartBadItem);
    }
}

}  // namespace
}  // namespace workflow::test
