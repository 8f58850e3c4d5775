// The sheet file: what is written reads back the same, and anything else is refused whole.

#include "devices/printer_sim/sheet.h"

#include <gtest/gtest.h>

#include "job_bytes.h"
#include "temp_folder.h"

namespace printer_sim_test {
namespace {

using namespace devices::printer_sim;

Sheet SmallSheet() {
    Sheet sheet;
    sheet.jobNumber = 7;
    sheet.geometry = {1440, 720, 720, 720, 2880, 3600, -7, 3607, 113, 40};
    sheet.columns = 3;
    sheet.rows = 2;
    sheet.queueName = "Tresselon 44";
    sheet.port = "unix:/x/printer.sock";
    sheet.documentName = "ORVEX Tresselon";
    sheet.planes = {{0x02, {0, 1, 2, 65535, 4, 5}}, {0x12, {9, 9, 9, 9, 9, 9}}};
    return sheet;
}

TEST(SheetFile, ReadsBackWhatWasWritten) {
    const Sheet written = SmallSheet();
    const Bytes bytes = SerializeSheet(written);
    platform::test_support::TempFolder folder;
    const auto path = folder.Write("1.sheet", std::string(bytes.begin(), bytes.end()));
    Sheet read;
    ASSERT_EQ(ReadSheet(path, read), SheetResult::kOk);
    EXPECT_EQ(SerializeSheet(read), bytes);
    EXPECT_EQ(read.geometry.startX, 113);
    EXPECT_EQ(read.documentName, "ORVEX Tresselon");
    EXPECT_EQ(read.PlaneOf(0x02)->coverage[3], 65535);
    EXPECT_EQ(ReadSheet(folder.path() / "missing.sheet", read), SheetResult::kUnreadable);
}

TEST(SheetFile, RefusesFilesThatAreNotAWholeVersionOneSheet) {
    const Bytes good = SerializeSheet(SmallSheet());
    auto with = [&](size_t at, uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    Bytes twoCyan = good;
    twoCyan[twoCyan.size() - 16] = 0x02;  // the second plane's colour code repeats the first's
    Bytes longer = good;
    longer.push_back(0);
    struct Case {
        const char* what;
        Bytes bytes;
        SheetResult result;
    };
    const Case cases[] = {
        {"empty", {}, SheetResult::kBadMagic},
        {"magic", with(0, 'X'), SheetResult::kBadMagic},
        {"version 2", with(8, 2), SheetResult::kBadVersion},
        {"header cut", Bytes(good.begin(), good.begin() + 40), SheetResult::kTruncated},
        {"last cell cut", Bytes(good.begin(), good.end() - 1), SheetResult::kTruncated},
        {"trailing byte", longer, SheetResult::kMalformed},
        {"zero cell size", [&] {
             Bytes b = with(56, 0);
             b[57] = 0;
             return b;
         }(), SheetResult::kMalformed},
        {"nine planes", with(68, 9), SheetResult::kMalformed},
        {"huge grid", with(63, 0x7F), SheetResult::kMalformed},
        {"repeated plane", twoCyan, SheetResult::kMalformed},
    };
    for (const Case& c : cases) {
        Sheet sheet;
        sheet.jobNumber = 99;
        EXPECT_EQ(ParseSheet(c.bytes.data(), c.bytes.size(), sheet), c.result) << c.what;
        EXPECT_EQ(sheet.jobNumber, 99u) << c.what;
    }
}

}  // namespace
}  // namespace printer_sim_test
