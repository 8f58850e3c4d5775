/*
 * Checks the level table compiler by compiling text sources and reading the blocks back with the
 * engine's own reader. Compile runs the whole path of parse, write and read, and the tests then
 * look at single entries of the record. This covers the headerless form and forms 0, 2 and 4.
 * Broken sources must be stopped by the parser or the writer, with a message that contains the
 * expected reason.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "engine/level_table.h"
#include "level_table_source.h"

namespace {

std::string Example(const std::string& name) {
    std::ifstream in(std::string(RESCOMP_EXAMPLES) + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compiles a source and reads the block back with the engine's reader.
std::unique_ptr<CmLevelTable> Compile(const std::string& text) {
    // The steps use EXPECT because ASSERT needs a function returning void. After a failed step the
    // rest still runs and a record is still returned, so the first failure reported is the one to
    // look at.
    LevelTableSource source;
    std::vector<uint8_t> block;
    std::string error;
    EXPECT_TRUE(ParseLevelTableSource(text, &source, &error)) << error;
    EXPECT_TRUE(WriteLevelTableBlock(source, &block, &error)) << error;
    auto record = std::make_unique<CmLevelTable>();
    EXPECT_EQ(CmReadTableBlock(record.get(), block.data(), block.size()), 0);
    return record;
}

TEST(LevelTableSource, ExamplesReadBackThroughTheEngine) {
    auto headerless = Compile(Example("levels_headerless.txt"));
    EXPECT_EQ(headerless->tables[0].amounts[64][0], 60);
    EXPECT_EQ(headerless->tables[0].amounts[32][0], 30);  // interpolated
    EXPECT_EQ(headerless->tables[0].amounts[255][2], 255);

    auto kind0 = Compile(Example("levels_kind0.txt"));
    EXPECT_EQ(kind0->tables[0].amounts[100][0], 120);  // stored level 200
    EXPECT_EQ(kind0->tables[0].totals[2], 1020);

    auto kind2 = Compile(Example("levels_kind2.txt"));
    EXPECT_EQ(kind2->tables[0].amounts[255][0], 255);
    // 20000 would not fit in a byte, so this table shows that wide amounts survive next to the
    // first one, which ends at 255.
    EXPECT_EQ(kind2->tables[1].amounts[128][0], 20000);
    EXPECT_EQ(kind2->tables[1].maxLevel, 65535);

    auto kind4 = Compile(Example("levels_kind4.txt"));
    EXPECT_EQ(kind4->tableCount, 2);
    // Entries and tables are counted apart: there are at least three entries but two tables, and
    // this one points to the second by its index.
    EXPECT_EQ(kind4->entries[2].inkCode, 0);
    EXPECT_EQ(kind4->entries[2].tableNumber, 1);
    EXPECT_EQ(kind4->tables[0].amounts[255][1], 2000);
    EXPECT_EQ(kind4->tables[1].totals[0], 4080);
    EXPECT_EQ(kind4->tables[0].maxLevel, 4095);
}

TEST(LevelTableSource, MalformedSourcesAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        const char* text;
        const char* reason;
    };
    // Each text breaks one rule. Points that stop at 200 leave the levels up to 255 uncovered, 300
    // is too large for its field, and a headerless table starting with 30 exceeds the limit of 20.
    // In the out-of-order case the first entry names table 1 before any entry has named table 0.
    const Case cases[] = {
        {"unknown statement", "form 0\ntable\ncolour 3\n", "unknown statement"},
        {"points before a table", "form 0\nat 0 0\n", "before the first table"},
        {"levels not covered", "form 0\ntable\namounts 1\ntotals 1\nat 0 0\nat 200 9\n", "run from 0"},
        {"value too large", "form 0\ntable\namounts 1\ntotals 1\nat 0 0\nat 255 300\n", "does not fit"},
        {"headerless start", "form headerless\ntable\namounts 3\nat 0 0 0 30\nat 255 1 1 1\n", "at most 20"},
        {"tables out of order",
         "form 4\ntable\namounts 1\ntotals 1\nat 0 0\nat 255 1\ntable\namounts 1\ntotals 1\n"
         "at 0 0\nat 255 1\nentry 1 1\nentry 2 0\n",
         "in order"},
        {"unknown form", "form 9\ntable\namounts 1\ntotals 1\nat 0 0\nat 255 1\n", "unknown form"},
    };
    for (const Case& c : cases) {
        LevelTableSource source;
        std::vector<uint8_t> block;
        std::string error;
        // Either step may refuse. The && keeps the writer from running on a source that failed to
        // parse, so the parser's reason stays in error.
        const bool written =
            ParseLevelTableSource(c.text, &source, &error) && WriteLevelTableBlock(source, &block, &error);
        EXPECT_FALSE(written) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

}  // namespace
