// Family D's text-configured colour engine through the library's colour interface: the header table,
// the ic_data block and the option step read with the family's bounds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cm_ic_test_blocks.h"
#include "engine/cm_ic.h"
#include "engine/halftone_library.h"
#include "engine/mem.h"
#include "engine/status.h"
#include "fd_engine/ht1_object.h"
#include "fd_engine/ic_engine.h"

namespace familyd {
namespace {

using cm_ic_test::Bytes;

// The printer's id rows of option 512: one row of eight values.
const uint8_t kRows[] = {'C', 'W', ':', 'a', 50, 51, 52, 53, 54, 55, 56, 57, 0xFE, 0xFF};

// Pieces of an ic_data text that a case can swap one at a time while the rest stays valid. The
// defaults agree with each other: ink_num 8 goes with eight values in the id row and eight in the
// conversion line, and the mode line is for the 720 x 720 job.
struct IcBlock {
    std::string inkNum = "<ink_num=8>\n";
    std::string idRows = "<id_row=1>\n<id=0:10-20-30-40-50-60-70-80>\n";
    std::string conversions = "<color_cnv=9:Pro8::1,2:2:3:4:5:6:7:8>\n";
    std::string modes = "720 720 single a 1 &\n";

    // Joins the pieces in a fixed order. The "zzzz" line stands ahead of the <ic_data> tag, so
    // each block built here also makes the reader get past a foreign line before its section
    // starts.
    std::string Text() const {
        return "zzzz\n<ic_data>\n<version=\"10_03\">\n" + inkNum + idRows + conversions +
               "<default_id_step=5>\n<default_id_lowest_value=20>\n<default_rank_lower_limmt=0>\n"
               "<default_rank_upper_limmt=40>\n<default_nc_range=2>\n<mode>\n" +
               modes + "</mode>\n</ic_data>\n";
    }
};

// Hyphen-joined numbers counting up from 10, with no hyphen before the first: Values(3) is
// "10-11-12".
std::string Values(int32_t count) {
    std::string text;
    for (int32_t i = 0; i < count; ++i) text += (i ? "-" : "") + std::to_string(10 + i);
    return text;
}

// Changes the first occurrence only. If `from` does not occur, find gives npos and replace throws
// std::out_of_range, so a case whose text no longer matches the header stops the test instead of
// running unchanged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

// A line of `length` characters: the text, then "x" up to the length, then a line feed.
std::string Padded(const std::string& text, size_t length) {
    // `length` leaves out the line feed and must not be below the text's size, because the
    // unsigned subtraction would wrap to a huge count.
    return text + std::string(length - text.size(), 'x') + "\n";
}

// The engine the ic_data step last ran on, caught behind family D's own step.
CmIcEngine* gLastEngine = nullptr;
// The step that stood in the table before the catcher replaced it; SetUp fills it before the
// catcher is installed.
int32_t (*gFamilyIcDataStep)(CmIcEngine*, const uint8_t*, size_t) = nullptr;
// Notes the engine and passes the call on unchanged, so the status and the parsed fields are still
// those of the family's step.
int32_t CatchingIcDataStep(CmIcEngine* engine, const uint8_t* block, size_t length) {
    gLastEngine = engine;
    return gFamilyIcDataStep(engine, block, length);
}

class FamilyDIcEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallFamilyDEngine();
        // Copied after the install, so that the saved step is the one in force for family D. Only
        // readIcData is exchanged; the other steps go back as they were.
        CmIcTextSteps steps = gCmIcTextSteps;
        gFamilyIcDataStep = steps.readIcData;
        steps.readIcData = CatchingIcDataStep;
        CmIcInstallTextSteps(steps);
        MemInit();
    }
    void TearDown() override {
        // An object is still here when an ASSERT leaves the test body early. It has to go before
        // the live count below is checked.
        if (object_) {
            EXPECT_EQ(CmDelete(object_), kHtOk);
        }
        EXPECT_EQ(MemLiveCount(), 0);
        MemTerm();
    }

    // Feeds the header table, the colour table and, when the engine asks for it, the ic_data block;
    // the first status other than 0, or 0 with the number asked for next.
    int32_t Run(const std::string& header, const std::string& icData, int32_t* next) {
        cm_.intent = kCmIntentTextConfigured;
        cm_.adjustment = &adjust_;
        list_ = {static_cast<int32_t>(options_.size()), options_.data()};
        cm_.optionList = options_.empty() ? nullptr : &list_;
        // Cleared for each run, so that an engine caught in an earlier case cannot pass for this
        // one's when the ic_data step is not reached.
        gLastEngine = nullptr;
        if (const int32_t status = CmNew(&cm_, &param_, 0, next, &object_)) return status;
        const Bytes table = cm_ic_test::ColourTable();
        if (const int32_t status = CmSetResource(object_, header.data(), header.size(), next)) return status;
        if (const int32_t status = CmSetResource(object_, table.data(), table.size(), next)) return status;
        // Some set-ups do not ask for the ic_data block; the run then ends well here, and `next`
        // tells the caller what was asked for instead.
        if (*next != kCmIcDataResource) return kHtOk;
        return CmSetResource(object_, icData.data(), icData.size(), next);
    }

    // The parameters, options and list are fixture members because they point at one another and
    // are handed to CmNew by address; this way they outlive the object made from them.
    CmParam cm_{};
    CmAdjustParam adjust_ = cm_ic_test::DefaultAdjust();
    HalftoneParam param_ = cm_ic_test::Param();
    std::vector<CmOption> options_;
    CmOptionList list_{};
    CmObject* object_ = nullptr;
};

// Each row of the table runs a whole set-up on a new object and compares the first failing status,
// or kHtOk. Cases come in pairs around a limit where there is one: 1023 and 1024 characters, 127
// and 128, 20 and 21 values.
TEST_F(FamilyDIcEngineTest, TextResourcesAndOptions) {
    const std::string header = cm_ic_test::HeaderTable({"100 500 600 701"});
    // Takes a plain function pointer, so the lambdas passed to it cannot capture anything.
    auto withBlock = [](void (*change)(IcBlock&)) {
        IcBlock block;
        change(block);
        return block.Text();
    };
    // Both ends of the accepted range, then the first value outside each end. The options point
    // into this array, so it must live as long as the cases.
    const int32_t scales[] = {128, 8192, 127, 8193};
    // Twenty values in a row fill its room; one more does not fit.
    std::vector<uint8_t> rows20 = {'C', 'W', ':', 'a'};
    for (int32_t i = 0; i < 20; ++i) rows20.push_back(static_cast<uint8_t>(60 + i));
    // Copied before the end marks are added, so that the extra value 80 joins the row itself; both
    // rows then get their own marks.
    std::vector<uint8_t> rows21 = rows20;
    rows21.push_back(80);
    for (auto* rows : {&rows20, &rows21}) rows->insert(rows->end(), {0xFE, 0xFF});

    // `resolution` is the horizontal one only. An empty icData marks a case that is expected to
    // finish without asking for that block.
    struct Case {
        const char* what;
        int32_t status;
        std::string header;
        std::string icData;
        std::vector<CmOption> options = {{kCmOptionInkIds, kRows}};
        int32_t resolution = 720;
    };
    const Case cases[] = {
        {"a whole block", kHtOk, header, IcBlock{}.Text()},
        {"ink_num 21", kHtBadData, header, withBlock([](IcBlock& b) { b.inkNum = "<ink_num=21>\n"; })},
        {"ink_num 20 with an id row of 19 values", kHtBadData, header,
         withBlock([](IcBlock& b) {
             b.inkNum = "<ink_num=20>\n";
             // One value short of the 20 announced: 10 to 28.
             b.idRows = "<id_row=1>\n<id=0:" + Values(19) + ">\n";
         })},
        {"id_row 4", kHtBadData, header, withBlock([](IcBlock& b) { b.idRows = "<id_row=4>\n"; })},
        {"another ink kind's line first, a second matching line after", kHtOk, header,
         withBlock([](IcBlock& b) {
             // Three lines tell the choices apart: the first is for kind 4, the second should win,
             // and the third would leave 5 in every channel if a later match replaced an earlier
             // one.
             b.conversions = "<color_cnv=4:Pro8::1:1:1:1:1:1:1:1>\n<color_cnv=9:Pro8::3,4:2:3:4:5:6:7:8>\n"
                             "<color_cnv=9:Pro8::5:5:5:5:5:5:5:5>\n";
         })},
        {"single with '*' for both resolutions at 1440 x 720", kHtOk, header,
         withBlock([](IcBlock& b) { b.modes = "360 360 dual a 1 a 1 a 1 &\n* * single a 3 &\n"; }), {{kCmOptionInkIds, kRows}},
         1440},
        {"single with '*' for both resolutions at 2880 x 720", kHtOk, header,
         withBlock([](IcBlock& b) { b.modes = "* * single a 3 &\n"; }), {{kCmOptionInkIds, kRows}}, 2880},
        {"a mode line for another resolution only", kHtBadData, header,
         withBlock([](IcBlock& b) { b.modes = "360 360 single a 3 &\n"; })},
        {"header version 499", kHtBadData, cm_ic_test::HeaderTable({"100 500 600 701"}, 499), IcBlock{}.Text()},
        {"a thirteenth halftone-mode name", kHtBadData,
         Replaced(header, "Screen Diffusion", "Screen Diffusion h2 h3 h4 h5 h6 h7 h8 h9 h10 h11 h12"),
         IcBlock{}.Text()},
        {"an ink_set column standing first", kHtBadData,
         "// 500\ntitle\nink_set CMM-ID INK-ID KVD-ID yosk_dither Halftone media H-RES V-RES DocType subType "
         "OUT_BIT\nPro8 100 500 600 701 Diffusion Plain 720 720 Photo 0 2\n//\nScreen Diffusion\nPlain\n"
         "d0 d1 d2 d3 d4 d5 d6 Photo\n",
         IcBlock{}.Text()},
        // Lines and names past their buffers are refused, never cut.
        {"a header line of 1023 characters", kHtOk, Replaced(header, "title line", std::string(1023, 't')),
         IcBlock{}.Text()},
        {"a header line of 1024 characters", kHtBadData, Replaced(header, "title line", std::string(1024, 't')),
         IcBlock{}.Text()},
        {"a media name of 32 characters", kHtBadData, Replaced(header, "Glossy", std::string(32, 'g')),
         IcBlock{}.Text()},
        {"a Micro name of 16 characters", kHtBadData, Replaced(header, "Micro1", std::string(16, 'm')),
         IcBlock{}.Text()},
        {"an ic_data line of 127 characters", kHtOk, header,
         withBlock([](IcBlock& b) { b.conversions = Padded("<color_cnv=4::1:1:1:1:1:1:1:1>", 127) + b.conversions; })},
        {"an ic_data line of 128 characters", kHtBadData, header,
         withBlock([](IcBlock& b) { b.conversions = Padded("<color_cnv=4::1:1:1:1:1:1:1:1>", 128) + b.conversions; })},
        {"buffer size 128", kHtOk, header, "", {{kCmOptionDuty, &scales[0]}}},
        {"buffer size 8192", kHtOk, header, "", {{kCmOptionDuty, &scales[1]}}},
        {"buffer size 127", kHtBadArgument, header, "", {{kCmOptionDuty, &scales[2]}}},
        {"buffer size 8193", kHtBadArgument, header, "", {{kCmOptionDuty, &scales[3]}}},
        {"an id row of 20 values", kHtOk, header, withBlock([](IcBlock& b) { b.modes = "* * single a 1 &\n"; }),
         {{kCmOptionInkIds, rows20.data(), rows20.size()}}},
        {"an id row of 21 values", kHtBadData, header, IcBlock{}.Text(),
         {{kCmOptionInkIds, rows21.data(), rows21.size()}}},
        {"an id row that runs past its option", kHtBadArgument, header, IcBlock{}.Text(),
         {{kCmOptionInkIds, kRows, sizeof kRows - 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemInit();
        object_ = nullptr;
        options_ = c.options;
        param_.hRes = c.resolution;
        // The header's row has to name the job's resolution too, so at 1440 its "720 720" becomes
        // "1440 720".
        const std::string text =
            c.resolution == 720 ? c.header : Replaced(c.header, "720 720", std::to_string(c.resolution) + " 720");
        int32_t next = 0;
        EXPECT_EQ(Run(text, c.icData, &next), c.status);
        // The extra checks below are picked by this text. Rewording a case without its check makes
        // the check drop out silently.
        const std::string what = c.what;
        if (c.status == kHtOk && !c.icData.empty()) {
            ASSERT_NE(gLastEngine, nullptr);
            EXPECT_EQ(next, 600);  // KVD-ID, the dot table
        }
        if (what == "another ink kind's line first, a second matching line after") {
            // From "3,4:2:3:4:5:6:7:8" the first field splits at the comma into 3 and 4, and the
            // eighth field gives the 8 at index 7.
            EXPECT_EQ(gLastEngine->icData.conversionSelector, 9);
            EXPECT_EQ(gLastEngine->icData.firstChannels[0], 3);
            EXPECT_EQ(gLastEngine->icData.secondChannels[0], 4);
            EXPECT_EQ(gLastEngine->icData.firstChannels[7], 8);
        }
        if (what.find("'*' for both") != std::string::npos) {
            // A '*' is kept as kIcNone and not replaced by the job's resolution; "a 3" gives the
            // code and the row.
            EXPECT_EQ(gLastEngine->icData.mode.mode, kIcSingle);
            EXPECT_EQ(gLastEngine->icData.mode.hRes, kIcNone);
            EXPECT_EQ(gLastEngine->icData.mode.vRes, kIcNone);
            EXPECT_EQ(gLastEngine->icData.mode.code1, 'a');
            EXPECT_EQ(gLastEngine->icData.mode.row1, 3);
        }
        if (what == "buffer size 8192") {
            EXPECT_EQ(next, kNoResource);
            // Row 1 of code 2 (the first column once finished) is 18, times eight.
            EXPECT_EQ(static_cast<const CmIcTable*>(CmGetOutput(object_)->colourTable)->levels[1][0], 144);
        }
        if (what == "an id row of 20 values") {
            // The values start at 60, so the twentieth is 60 + 19 = 79. Only one row was given,
            // which leaves the next one at kIcNone.
            EXPECT_EQ(gLastEngine->printerIds.valueCount, 20);
            EXPECT_EQ(gLastEngine->printerIds.rows[0][19], 79);
            EXPECT_EQ(gLastEngine->printerIds.rows[1][0], kIcNone);
        }
        if (object_) {
            EXPECT_EQ(CmDelete(object_), kHtOk);
            // Keeps TearDown from deleting the same object again.
            object_ = nullptr;
        }
        // Counted after every case, so that a block left behind by a refused input is reported
        // under that case's name.
        EXPECT_EQ(MemLiveCount(), 0);
    }
}

}  // namespace
}  // namespace familyd
