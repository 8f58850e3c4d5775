/*
 * Checks the three family B source writers: colour table, header table and phases. The colour
 * table is checked field by field at offsets read from the block itself, the header table must
 * come out byte for byte as its text, and the phases are read back through the engine into a
 * matrix. Each test ends with sources that must be refused. The sources come from the family's
 * source folder or are short texts written inline.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "b_colour_table_source.h"
#include "b_header_table_source.h"
#include "b_phase_source.h"
#include "engine/le_fields.h"
#include "engine/mem.h"
#include "familyB/ht1_resources.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Eight inks and two spare channels make ten; the refusal list below shows that eight inks and one
// spare, nine in all, are not accepted.
constexpr const char* kTenChannels =
    "grid 3\n"
    "inks 1 4 2 5 3 0 7 11\n"
    "spare 14 15\n"
    "encoding 1 0 0 2\n"
    "tone-chain 1 4 1\n";

// Opened in binary mode because the header table test compares the written block with this text
// byte for byte.
std::string Source(const std::string& name) {
    std::ifstream in(std::string(FAMILYB_SOURCES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FamilyBSourcesTest, ColourTableCarriesSpareChannelsAndItsEncoding) {
    Bytes block;
    std::string error;
    ASSERT_TRUE(WriteFamilyBColourTableBlock(kTenChannels, &block, &error)) << error;
    EXPECT_EQ(block[15], '5');
    ASSERT_EQ(HtReadLe32(block.data() + 20), 6u);
    const size_t clut = HtReadLe32(block.data() + 28);
    EXPECT_EQ(block[clut + 5], 10);  // channels
    const Bytes codes(block.begin() + static_cast<long>(clut) + 10,
                      block.begin() + static_cast<long>(clut) + 20);
    EXPECT_EQ(codes, (Bytes{1, 4, 2, 5, 3, 0, 7, 11, 14, 15}));
    // Node (0, 0, 0) is black: the spare channels stay 0.
    const size_t node = clut + 20 + 3 * 3;
    // The node lies at clut + 29: 10 bytes of head, 10 channel codes and 3 breakpoints for each of
    // 3 axes come first. Channel 5 has ink code 0, black, so it must print here, while channels 8
    // and 9 are the spare ones.
    EXPECT_GT(block[node + 5], 0);
    EXPECT_EQ(block[node + 8], 0);
    EXPECT_EQ(block[node + 9], 0);
    // The tag list starts at byte 24 with 8 bytes a tag, a name and an offset, so 24 + 5 * 8 = 64
    // is the last of the six.
    ASSERT_EQ(std::string(block.begin() + 64, block.begin() + 68), "encd");
    const size_t encd = HtReadLe32(block.data() + 68);
    EXPECT_EQ(Bytes(block.begin() + static_cast<long>(encd) + 4, block.begin() + static_cast<long>(encd) + 8),
              (Bytes{1, 0, 0, 2}));

    ASSERT_TRUE(WriteFamilyBColourTableBlock(Source("colour_rgb_10ink.txt"), &block, &error)) << error;
    struct Refusal {
        const char* name;
        std::string text;
    };
    const Refusal refusals[] = {
        {"no encoding", "inks 1 2 3 0\n"},
        {"nine channels", "inks 1 4 2 5 3 0 7 11\nspare 14\nencoding 1 0 0 0\n"},
        {"an encoding byte above 255", "inks 1 2 3 0\nencoding 1 0 256 0\n"},
    };
    for (const Refusal& r : refusals) {
        EXPECT_FALSE(WriteFamilyBColourTableBlock(r.text, &block, &error)) << r.name;
    }
}

TEST(FamilyBSourcesTest, HeaderTableOfTheFamilysVersions) {
    Bytes block;
    std::string error;
    std::string text = Source("header_table.txt");
    ASSERT_TRUE(WriteFamilyBHeaderTableBlock(text, &block, &error)) << error;
    EXPECT_EQ(block, Bytes(text.begin(), text.end()));
    // The source must contain "//521": were it missing, find would return npos and replace would
    // throw out_of_range.
    text.replace(text.find("//521"), 5, "//400");
    EXPECT_FALSE(WriteFamilyBHeaderTableBlock(text, &block, &error));
}

TEST(FamilyBSourcesTest, PhaseResourceReadsBackThroughTheEngine) {
    MemInit();
    Bytes block;
    std::string error;
    ASSERT_TRUE(WriteFamilyBPhaseBlock(Source("phases.txt"), &block, &error)) << error;
    familyB::Ht1Matrix matrix{};
    // Phases are stored as fractions of the matrix size. With 64 cells a side, 3/8 becomes 24
    // cells and 1/8 becomes 8, both without rounding.
    matrix.width = matrix.height = 64;
    ASSERT_EQ(familyB::Ht1ReadPhases(&matrix, 10, block.data(), block.size()), 0);
    EXPECT_EQ(matrix.phases[3][0], 0);           // record 0: black
    EXPECT_EQ(matrix.phases[0][0], 64 * 3 / 8);  // record 1: cyan, 3/8 of the width
    EXPECT_EQ(matrix.phases[0][1], 64 / 8);
    EXPECT_EQ(matrix.phases[9][1], 3);  // record 9: A3 = 0, the row A5 alone
    MemTerm();
    // In order: too few values, a value over 255, an unknown statement, and a source without any
    // record.
    for (const char* bad : {"record 1 2 3\n", "record 1 2 3 4 5 256\n", "phase 1 2 3 4 5 6\n", "# none\n"}) {
        EXPECT_FALSE(WriteFamilyBPhaseBlock(bad, &block, &error)) << bad;
    }
}

}  // namespace
