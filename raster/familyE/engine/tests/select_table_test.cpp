// The selection table: version line, column rules, row matching, dictionaries and row reading.

#include <gtest/gtest.h>

#include <string>

#include "fe_engine/select_table.h"
#include "fe_engine/status.h"
#include "fe_test_support.h"
#include "select_blocks.h"

namespace familye {
namespace {

using test::kHeader;
using test::Row;
using test::Table;

HtSelectKey Key() {
    // Print-mode value 11 with base 10 names "Super"; derived type 4 names "TY4".
    return HtSelectKey{3, 11, 4, 1, 9, 720, 720, 2};
}

// The length goes along with the pointer, so the table is not read as a NUL-terminated string. The
// default key matches the rows of select_blocks.h; a test that needs another key changes a copy of
// Key().
int32_t Parse(const std::string& text, HtSelectRow* row, HtSelectKey key = Key()) {
    return HtSelectParse(reinterpret_cast<const uint8_t*>(text.data()), text.size(), key, row);
}

TEST(SelectTable, ReadsTheFirstMatchingRow) {
    HtSelectRow row{};
    // The first row fails on its mode, "Fine" against the key's "Super". The second and third both
    // match, so getting 12 and not 13 proves that reading stops at the first match.
    const std::string rows = Row("5", "-1", "Fine", "other") + Row("12", "-1", "Super", "second") +
                             Row("13", "-1", "Super", "third");
    ASSERT_EQ(Parse(Table("500", kHeader, rows), &row), kFeOk);
    EXPECT_EQ(row.mainResource, 12);
    EXPECT_EQ(row.fourthField, -1);
    EXPECT_EQ(row.srcProfId, -1);
    EXPECT_EQ(row.pipelineValue, -1);
    EXPECT_EQ(row.inkIdResource, 300);
    EXPECT_EQ(row.dither, 400);
    EXPECT_EQ(row.extraTable, -1);
    EXPECT_EQ(row.vinfo, 410);
    EXPECT_EQ(row.tmp, -1);
    EXPECT_EQ(row.htId, 7);
    EXPECT_STREQ(row.inkText, "6pk");
    EXPECT_STREQ(row.secondName, "second");
}

TEST(SelectTable, VersionLine) {
    HtSelectRow row{};
    const std::string rows = Row("12", "-1", "Super", "n");
    // Version 499 is refused and 500 accepted with otherwise equal tables, which pins the lower
    // limit.
    EXPECT_EQ(Parse(Table("499", kHeader, rows), &row), kFeBadSelectTable);
    EXPECT_EQ(Parse(Table("500", kHeader, rows), &row), kFeOk);
    EXPECT_EQ(Parse(Table("2xx", kHeader, rows), &row), kFeBadSelectTable);
    // Text without a version mark, and a mark with nothing after it, must both end in an error
    // rather than in a read past the text.
    EXPECT_EQ(Parse("no version mark at all", &row), kFeBadSelectTable);
    EXPECT_EQ(Parse("//", &row), kFeBadSelectTable);
}

TEST(SelectTable, RowRules) {
    HtSelectRow row{};
    // srcProf-ID other than -1, and a main resource of 0, are refused although the keys match.
    EXPECT_EQ(Parse(Table("500", kHeader, Row("12", "4", "Super", "n")), &row), kFeNoMatch);
    EXPECT_EQ(Parse(Table("500", kHeader, Row("0", "-1", "Super", "n")), &row), kFeNoMatch);
    EXPECT_EQ(Parse(Table("500", kHeader, Row("12", "-1", "Fine", "n")), &row), kFeNoMatch);
    // The name has sixteen characters. The row matches the key, so an overlong name counts as a
    // faulty table and not as a missing match.
    EXPECT_EQ(Parse(Table("500", kHeader, Row("12", "-1", "Super", "a-name-of-16-chr")), &row), kFeBadSelectTable);
    HtSelectKey wrongKind = Key();
    // The halftone dictionary line holds three names, HT0 to HT2, so kind 12 has no name to look
    // for and the parse fails before any row can match.
    wrongKind.halftoneKind = 12;
    EXPECT_EQ(Parse(Table("500", kHeader, Row("12", "-1", "Super", "n")), &row, wrongKind), kFeBadSelectTable);
    // No '/' line after the rows.
    EXPECT_EQ(Parse("//500\nx\n" + kHeader + Row("12", "-1", "Super", "n"), &row), kFeBadSelectTable);
}

TEST(SelectTable, ColumnRules) {
    HtSelectRow row{};
    const std::string rows = Row("12", "-1", "Super", "n");
    // Changes the first occurrence of a piece of the header and parses it with unchanged rows. The
    // piece must occur in kHeader: otherwise find gives npos and replace throws.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string header = kHeader;
        header.replace(header.find(from), from.size(), to);
        return Parse(Table("500", header, rows), &row);
    };
    // The underscore spelling of the two columns is accepted as well, and the value 300 must still
    // arrive from the same place in the row.
    EXPECT_EQ(with("KVD-ID\tbKVD-ID", "KVD_ID\tbKVD_ID"), kFeOk);
    EXPECT_EQ(row.inkIdResource, 300);
    EXPECT_EQ(with("Halftone", "Halftones"), kFeBadSelectTable);
    // Both names are present here but swapped, so the order of the columns is checked and not just
    // their presence.
    EXPECT_EQ(with("yosk_extbl\tyosk_vinfo", "yosk_vinfo\tyosk_extbl"), kFeBadSelectTable);
    EXPECT_EQ(with("OUT_BIT\tink_set", "ink_set\tOUT_BIT"), kFeBadSelectTable);
    EXPECT_EQ(with("bKVD-ID", "xKVD-ID"), kFeBadSelectTable);
    EXPECT_EQ(with("left\tright", "right\tleft"), kFeBadSelectTable);
}

TEST(SelectTable, WithoutDitherColumnsAllFourAreAbsent) {
    std::string header = kHeader;
    header.replace(header.find("yosk_dither\tyosk_extbl\tyosk_vinfo\tyosk_tmp\t"), 44, "");
    std::string row = Row("12", "-1", "Super", "n");
    // The four values leave together with their tabs, fourteen characters in all, so that 7
    // directly follows the column before them.
    row.replace(row.find("400\t-1\t410\t-1\t"), 14, "");
    HtSelectRow out{};
    ASSERT_EQ(Parse(Table("500", header, row), &out), kFeOk);
    // The -1 values now stand for absent columns, since the row no longer carries 400 and 410.
    EXPECT_EQ(out.dither, -1);
    EXPECT_EQ(out.extraTable, -1);
    EXPECT_EQ(out.vinfo, -1);
    EXPECT_EQ(out.tmp, -1);
    EXPECT_EQ(out.htId, 7);
}

TEST(SelectTable, ContinuationLinesAndPrintModeNamesFromP) {
    // A row split by '@' reads as one logical line; a mode line starting with 'P' names value 0.
    std::string row = Row("12", "-1", "Super", "n");
    // The text after '@' is dropped. The tab before '@' and the one that opens the next line must
    // not add an empty column, or HT1 would be looked for one column too early.
    row.replace(row.find("HT1\t"), 4, "@ trailing text\n\tHT1\t");
    std::string text = Table("500", kHeader, row);
    text.replace(text.find("10\tFine\tSuper"), 13, "Plain\tFine\tDraft\tSuper");
    HtSelectKey key = Key();
    // Counted from 0 the names are Plain, Fine, Draft, Super, so value 3 is "Super". With the
    // usual line, which starts with base 10, the same name has value 11.
    key.printModeValue = 3;
    HtSelectRow out{};
    ASSERT_EQ(Parse(text, &out, key), kFeOk);
    EXPECT_STREQ(out.secondName, "n");
}

TEST(SelectTable, InkSetZeroTakesTheTypeNameAfterTheDictionaries) {
    std::string row = Row("12", "-1", "Super", "n");
    row.replace(row.find("TY4"), 3, "Mono");
    HtSelectKey key = Key();
    // With ink set 0 the type is matched against the line that follows the dictionaries, "Mono",
    // so a row without TY4 is found.
    key.inkSet = 0;
    HtSelectRow out{};
    ASSERT_EQ(Parse(Table("500", kHeader, row), &out, key), kFeOk);
}

using SelectLookup = test::EngineTest;

TEST_F(SelectLookup, LoadsFileZeroAndReleasesIt) {
    int32_t err = -1;
    // No file 0 has been written yet. The start value -1 of err shows that the lookup sets it on
    // failure too.
    EXPECT_EQ(HtSelectLookup(pool_, reader_, Key(), &err), nullptr);
    EXPECT_EQ(err, kFeResourceMissing);
    WriteResource(0, Table("500", kHeader, Row("12", "-1", "Super", "n")));
    HtSelectRow* row = HtSelectLookup(pool_, reader_, Key(), &err);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(err, kFeOk);
    EXPECT_EQ(row->mainResource, 12);
    // The lookup leaves no file open in the reader, and the row was still readable after the
    // return.
    EXPECT_EQ(reader_->file, nullptr);
}

}  // namespace
}  // namespace familye
