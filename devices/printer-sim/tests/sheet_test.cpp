// The sheet file: what is written reads back the same, and anything else is refused whole; the
// printer's dot-gain setting that the sheets carry.

#include "devices/printer_sim/sheet.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "devices/printer_sim/printer_state.h"

#include "job_bytes.h"
#include "temp_folder.h"

namespace printer_sim_test {
namespace {

using namespace devices::printer_sim;

// A valid sheet with edge values in it: a negative coordinate, the largest 16-bit coverage and a
// plane at the highest dot gain. Each plane needs columns times rows cells, here 3 x 2 = 6. The
// refusal test below counts offsets back from the end of this sheet, so changing the grid or the
// last plane moves them.
Sheet SmallSheet() {
    Sheet sheet;
    sheet.jobNumber = 7;
    sheet.geometry = {1440, 720, 720, 720, 2880, 3600, -7, 3607, 113, 40};
    sheet.columns = 3;
    sheet.rows = 2;
    sheet.queueName = "Tresselon 44";
    sheet.port = "unix:/x/printer.sock";
    sheet.documentName = "ORVEX Tresselon";
    // The last number of a plane is its dot gain in ten-thousandths: 3500 is 0.35.
    sheet.planes = {{0x02, {0, 1, 2, 65535, 4, 5}, 3500}, {0x12, {9, 9, 9, 9, 9, 9}, kMaxDotGain}};
    return sheet;
}

TEST(SheetFile, ReadsBackWhatWasWritten) {
    const Sheet written = SmallSheet();
    const Bytes bytes = SerializeSheet(written);
    platform::test_support::TempFolder folder;
    const auto path = folder.Write("1.sheet", std::string(bytes.begin(), bytes.end()));
    Sheet read;
    ASSERT_EQ(ReadSheet(path, read), SheetResult::kOk);
    // Comparing bytes covers whatever the writer stores, but would miss a field that it leaves
    // out; the direct reads below catch that for a few fields.
    EXPECT_EQ(SerializeSheet(read), bytes);
    EXPECT_EQ(read.geometry.startX, 113);
    EXPECT_EQ(read.documentName, "ORVEX Tresselon");
    EXPECT_EQ(read.PlaneOf(0x02)->coverage[3], 65535);
    EXPECT_EQ(read.PlaneOf(0x02)->dotGain, 3500u);
    EXPECT_EQ(ReadSheet(folder.path() / "missing.sheet", read), SheetResult::kUnreadable);
}

TEST(SheetFile, RefusesFilesThatAreNotAWholeVersionTwoSheet) {
    const Bytes good = SerializeSheet(SmallSheet());
    // Returns a changed copy, so each case differs from the good file only in its own bytes.
    auto with = [&](size_t at, uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    Bytes twoCyan = good;
    // The file ends with the second plane's 6 cells of 2 bytes, 12 in all. The 4 bytes of gain
    // before them start 16 from the end, and the colour code starts 20 from the end.
    twoCyan[twoCyan.size() - 20] = 0x02;  // the second plane's colour code repeats the first's
    Bytes gainTooLarge = good;
    // The gain is stored low byte first: 20000 is 0x4E20, and 0x21 in the low byte makes it 20001,
    // one step over the limit.
    gainTooLarge[gainTooLarge.size() - 16] = 0x21;  // the second plane's dot gain becomes 2.0001
    Bytes longer = good;
    longer.push_back(0);
    struct Case {
        const char* what;
        Bytes bytes;
        SheetResult result;
    };
    // The results also fix the order of checks. An empty file is a bad magic, not a truncated one,
    // and a huge grid is malformed although the file is also far too short for it.
    const Case cases[] = {
        {"empty", {}, SheetResult::kBadMagic},
        {"magic", with(0, 'X'), SheetResult::kBadMagic},
        {"version 1", with(8, 1), SheetResult::kBadVersion},
        {"header cut", Bytes(good.begin(), good.begin() + 40), SheetResult::kTruncated},
        {"last cell cut", Bytes(good.begin(), good.end() - 1), SheetResult::kTruncated},
        {"trailing byte", longer, SheetResult::kMalformed},
        {"zero cell size",
         [&] {
             Bytes b = with(56, 0);
             b[57] = 0;
             return b;
         }(),
         SheetResult::kMalformed},
        {"eleven planes", with(68, 11), SheetResult::kMalformed},
        {"huge grid", with(63, 0x7F), SheetResult::kMalformed},
        {"repeated plane", twoCyan, SheetResult::kMalformed},
        {"dot gain above 2", gainTooLarge, SheetResult::kMalformed},
    };
    for (const Case& c : cases) {
        Sheet sheet;
        // The good sheet carries job number 7, so a 99 that survives shows that a refused file did
        // not overwrite the caller's job number.
        sheet.jobNumber = 99;
        EXPECT_EQ(ParseSheet(c.bytes.data(), c.bytes.size(), sheet), c.result) << c.what;
        EXPECT_EQ(sheet.jobNumber, 99u) << c.what;
    }
}

TEST(PrinterDotGain, SettingsAndTheirStoredForm) {
    struct Case {
        const char* value;
        int result;
        uint32_t first, last;
    };
    // One value applies to the whole list, so first and last agree; eight values are taken one by
    // one, and two are refused. Four decimals are the finest step: 0.2 becomes 2000, while 0.12345
    // is an error.
    const Case cases[] = {
        {"0.2", 0, 2000, 2000},         {"2", 0, 20000, 20000},          {"0,0,0,0,0,0,0,1.25", 0, 0, 12500},
        {"2.0001", EINVAL, 3500, 3500}, {"0.12345", EINVAL, 3500, 3500}, {"0.1,0.2", EINVAL, 3500, 3500},
        {"0.1,", EINVAL, 3500, 3500},   {"-0.1", EINVAL, 3500, 3500},    {".5", EINVAL, 3500, 3500},
        {"", EINVAL, 3500, 3500},
    };
    for (const Case& c : cases) {
        // Starting from a new state, a refused setting must leave the default 3500 in place.
        PrinterState state;
        EXPECT_EQ(ApplySetting(state, "dot-gain", c.value), c.result) << c.value;
        EXPECT_EQ(state.dotGain.front(), c.first) << c.value;
        EXPECT_EQ(state.dotGain.back(), c.last) << c.value;
        // What is stored reads back the same.
        EXPECT_EQ(ParseState(SerializeState(state)), state) << c.value;
    }
}

}  // namespace
}  // namespace printer_sim_test
