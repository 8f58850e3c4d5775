// The table files: where they are read from, what each layout gives, and that a short or forged table
// fails the open with the reader's error.

#include <gtest/gtest.h>

#include <functional>

#include "tables.h"
#include "usv_fixture.h"

namespace usv_test {
namespace {

// One open of the engine over an edited default set. A null edit leaves the set as it is, and
// check runs only after an open that was expected to succeed and did.
struct TableCase {
    const char* name;
    std::function<void(TableSet&)> edit;
    OpenedEngine::Job job;
    int error;  // 0: the open succeeds
    std::function<void(const UsvEngine&)> check;
};

void RunCase(const TableCase& c) {
    SCOPED_TRACE(c.name);
    TableSet set;
    if (c.edit) c.edit(set);
    // Written after the edit so that the files hold it. Locals are destroyed in reverse order, so
    // the engine closes before its folder is removed.
    TableFolder folder(set);
    OpenedEngine opened(folder, c.job);
    if (c.error != 0) {
        EXPECT_EQ(opened.engine, nullptr);
        EXPECT_EQ(opened.lastError, c.error);
        return;
    }
    // A fatal assertion leaves only this function, so the remaining cases still run.
    ASSERT_NE(opened.engine, nullptr) << "error " << opened.lastError;
    if (c.check) c.check(*opened.engine);
}

TEST(UsvTables, OpenReadsEachLayout) {
    // Some cases need two conditions to reach the error they name. With an 1103 row count of 5 the
    // job asks for 2880, so that the one real row does not match and the search runs on into rows
    // the file does not hold. Cutting table 1 to 20 words leaves its first row whole, words 1 to
    // 16, and only three words of the second, which mode number 1 needs.
    const TableCase cases[] = {
        {"1001 with no values takes every default",
         [](TableSet& s) { s.tables[1001] = {0}; s.tables[1101] = {1, -1, 1440, 720, 1, -1, 1, 2, 2, 180, -1, 0, -1, -1}; },
         {.inkSet = 0},
         0,
         [](const UsvEngine& e) {
             // The count of 0 means that table 1001 supplies none of these values.
             EXPECT_EQ(e.vertical.threshold, 253);
             EXPECT_EQ(e.vertical.selector, 0);
             EXPECT_EQ(e.vertical.dotSizeMode, 1);
             EXPECT_EQ(e.vertical.horizontalUnit, 1440);
         }},
        {"1014 with 13 values fails", [](TableSet& s) { s.tables[1014] = {13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; },
         {}, usv::kBadTable, nullptr},
        {"a 1001 length of 10/360 inch is 20 lines at 720 dpi", nullptr, {}, 0,
         [](const UsvEngine& e) { EXPECT_EQ(e.vertical.topOffset, 120); }},
        {"a 1015 row of kind 3 with position 4 equal to 2 picks value 2 for index 5",
         [](TableSet& s) {
             // The 1103 row now names 1500 instead of a plain mode number, so the mode is looked
             // up in 1015. Its second row has key 1500, kind 3 and the three values 0, 1, 0. Word
             // 5 of 1001 is 2, and with dot index 5 this picks the second value, giving mode
             // number 1.
             s.tables[1001] = {8, 253, 60, 0, 0, 2, 60, 0, 2};
             s.tables[1103][6] = 1500;
             s.tables[1015] = {2, 1400, 3, 1, 9, 1500, 3, 3, 0, 1, 0};
         },
         {.dotIndex = 5}, 0,
         [](const UsvEngine& e) { EXPECT_EQ(e.print.modeNumber, 1); }},
        {"a mode number without a 1015 row fails",
         [](TableSet& s) { s.tables[1103][6] = 1501; s.tables[1015] = {1, 1500, 3, 1, 1}; }, {}, usv::kBadTable,
         nullptr},
        {"no matching print-mode row fails", nullptr, {.hRes = 720}, usv::kBadJob, nullptr},
        {"a row count past the end of the model table fails", [](TableSet& s) { s.tables[1103][0] = 5; },
         {.hRes = 2880}, usv::kBadTable, nullptr},
        {"a table 1 row past the end of the file fails", [](TableSet& s) { s.tables[1].resize(20); }, {},
         usv::kBadTable, nullptr},
        {"a media class past table 107 fails", nullptr, {.mediaClass = 54}, usv::kBadTable, nullptr},
        {"a missing table fails", [](TableSet& s) { s.tables.erase(1); }, {}, usv::kBadTable, nullptr},
        {"an ink-set code the library lacks fails", nullptr, {.inkSet = 5}, usv::kBadJob, nullptr},
        {"a body weave of fifteen and fifteen nozzles prints each line in two passes", nullptr, {}, 0,
         [](const UsvEngine& e) {
             // The 15 and 15 are the first two words of the table 1 row.
             EXPECT_EQ(e.phases[2].passesPerLine, 2);
             EXPECT_EQ(e.phases[2].interleave, 2);
             EXPECT_EQ(e.print.pitch, 4);
             EXPECT_EQ(e.state.rows[2].start, -120);
         }},
    };
    for (const TableCase& c : cases) RunCase(c);
}

TEST(UsvTables, LengthsInLinesAndFileNames) {
    // Lengths are in 1/360 inch, so the result is length * dpi / 360: 10 * 720 / 360 = 20 and 10 *
    // 180 / 360 = 5.
    EXPECT_EQ(usv::LinesOf(10, 720), 20);
    EXPECT_EQ(usv::LinesOf(10, 180), 5);
    EXPECT_EQ(usv::LinesOf(10, 360), 10);

    TableSet set;
    TableFolder folder(set);
    UsvTableSource source{};
    std::strncpy(source.folder, folder.path().c_str(), sizeof source.folder - 1);
    source.highTableFolder = 3000;
    // Overwrites two default tables, which start with 14 and 12, so the first word read back shows
    // that these files were the ones loaded.
    folder.Write(107, {7});
    folder.Write(1014, {9});
    EXPECT_EQ(usv::LoadTable(source, 107)[0], 7);
    EXPECT_EQ(usv::LoadTable(source, 1014)[0], 9);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "1001" / "107.bin"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "3000" / "1014.bin"));
    // The set has no 1107. A direct load throws for a missing table, while an open reports the
    // failure through its error code.
    EXPECT_THROW(usv::LoadTable(source, 1107), usv::Failure);
}

TEST(UsvTables, DotSizeListsMapTheIndexByKind) {
    // key, kind, n, values
    const std::vector<uint8_t> bytes = [] {
        // The leading 3 is the row count. Rows differ in length, so the next one lies 3 + n words
        // further on: key 10 starts at word 1, key 20 at word 7 and key 30 at word 12.
        const Words words = {3, 10, 3, 3, 101, 102, 103, 20, 12, 2, 201, 202, 30, -1, 2, 301, 302};
        std::vector<uint8_t> b;
        for (int w : words) b.push_back(static_cast<uint8_t>(w)), b.push_back(static_cast<uint8_t>(w >> 8));
        return b;
    }();
    const usv::Table list(bytes.data(), bytes.size());
    struct Case {
        int number, index, mode, value;
    };
    // For key 10, of kind 3, mode 2 takes the second value for index 5 and the third for index 3,
    // while mode 1 takes the first for index 5 and the third for index 7. Key 30, of kind -1,
    // gives its first value for index 9 and its second for index 2, both in mode 2.
    for (const Case c : {Case{10, 5, 2, 102}, Case{10, 3, 2, 103}, Case{10, 5, 1, 101}, Case{10, 7, 1, 103},
                         Case{20, 5, 2, 202}, Case{20, 7, 1, 201}, Case{30, 9, 2, 301}, Case{30, 2, 2, 302}}) {
        int value = 0;
        usv::DotSizeIndex(list, c.number, c.index, c.mode, &value);
        EXPECT_EQ(value, c.value) << c.number << " " << c.index << " " << c.mode;
    }
    int value = 0;
    // A key that is not in the list is an error and does not fall back to a default value.
    EXPECT_THROW(usv::DotSizeIndex(list, 40, 1, 1, &value), usv::Failure);
}

}  // namespace
}  // namespace usv_test
