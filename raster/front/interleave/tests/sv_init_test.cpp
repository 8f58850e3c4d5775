// Choosing the weave by printer key and weave-type name.

#include "svout/sv_init.h"

#include <gtest/gtest.h>

#include <string>

#include "svout/weave_tables.h"

namespace {

struct Outcome {
    bool ok;
    int started_with;  // overlap mode handed to the output, -1 when it was not started
    std::string messages;
};

// Runs one choice with stderr captured. The mode stays -1 unless sv_init calls the start callback,
// so a test can tell a refusal before the output started from a failure of the output itself.
Outcome run(const SvInitRequest& request, bool output_starts = true) {
    int mode = -1;
    testing::internal::CaptureStderr();
    const bool ok = sv_init(request, [&](int overlap_mode) {
        mode = overlap_mode;
        return output_starts;
    });
    return {ok, mode, testing::internal::GetCapturedStderr()};
}

// Names are right-aligned in 8 columns after the tab: four spaces before velm here, six before m3
// in the last test.
const std::string kList = "sv_type:\n\t    velm : velm stravel\n";

TEST(SvInit, ChoosesTheVelmWeaveForBothPrinterKeys) {
    for (const char* printer : {"velm", "corvel"}) {
        const Outcome o = run({printer, "velm", 213, 720});
        EXPECT_TRUE(o.ok);
        EXPECT_EQ(o.started_with, 0);
        EXPECT_EQ(o.messages, "");
    }
    EXPECT_TRUE(run({"velm", "velm", 0, 300}).ok);  // below 360 dpi
}

TEST(SvInit, ReportsWhatItCannotUse) {
    struct Case {
        SvInitRequest request;
        std::string messages;
    };
    // The printer is checked before the weave type, so two null names give only the printer
    // message, with the null shown as an empty name. Matching is case-sensitive: 'Velm' is
    // refused. The list of types follows only errors about the type.
    for (const Case& c :
         {Case{{"Velm", "velm", 213, 720}, "Unkown sv_prt 'Velm'\n"},
          Case{{"velm", "other", 213, 720}, "Unkown sv_type 'other'\n" + kList},
          Case{{"velm", "velm", 213, 1080}, "Error: sv_type 'velm' not support V resolution 1080\n" + kList},
          Case{{nullptr, nullptr, 213, 720}, "Unkown sv_prt ''\n"}}) {
        const Outcome o = run(c.request);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.started_with, -1);
        EXPECT_EQ(o.messages, c.messages);
    }
}

TEST(SvInit, DirectCodes2And12SkipTheResolutionCheck) {
    // The same 1080 dpi is refused with code 213 in the test above.
    for (int code : {2, 12}) {
        const Outcome o = run({"velm", "velm", code, 1080});
        EXPECT_TRUE(o.ok);
        EXPECT_EQ(o.started_with, 0);
    }
}

// Flags of 16 and above switch the dot counter's parity sum on; only the direct codes clear them.
TEST(SvInit, DirectCodes2And12ClearTheParitySumFlags) {
    for (int code : {2, 12, 11, 213}) {
        int flags = 0x1F;
        SvInitRequest request{"velm", "velm", code, 720};
        request.parity_flags = &flags;
        int cleared_before_start = -1;
        ASSERT_TRUE(sv_init(request, [&](int) {
            // Read inside the callback, because the flags must already be clear when the output
            // starts; a later clearing would leave 0x1F here.
            cleared_before_start = flags;
            return true;
        }));
        EXPECT_EQ(cleared_before_start, code == 2 || code == 12 ? 0 : 0x1F) << code;
    }
    EXPECT_TRUE(run({"velm", "velm", 12, 720}).ok);  // no flags to clear
}

TEST(SvInit, OutputThatCannotStartFailsWithAMessage) {
    const Outcome o = run({"velm", "velm", 213, 720}, false);
    EXPECT_FALSE(o.ok);
    // The output was called and refused, so the message is the general one, without the list of
    // types.
    EXPECT_EQ(o.messages, "Error in sv_init()\n");
}

TEST(SvInit, RowWithATableOfAnUnsupportedModeFailsInsteadOfEndingTheProcess) {
    static const SvPassTablePhased table{};
    // The mode column also steers the table: -1 keeps a row out of the printed list and -2 marks
    // the end row. The printer array ends with a null key instead.
    static const SvTypeRow rows[] = {{"hidden", "not listed", -1, 15, nullptr},
                                     {"m3", "mode 3", 3, 15, &table},
                                     {"", "end", -2, 0, nullptr}};
    static const SvHead head = {"test head", rows};
    static const SvPrtEntry printers[] = {{"test", &head}, {nullptr, nullptr}};
    const Outcome o = run({"test", "m3", 213, 720, printers});
    EXPECT_FALSE(o.ok);
    // The unsupported mode must be noticed before the output is started.
    EXPECT_EQ(o.started_with, -1);
    EXPECT_EQ(o.messages, "internal error!! overlap mode 3 not supported\n");

    const Outcome unknown = run({"test", "nothing", 213, 720, printers});
    EXPECT_EQ(unknown.messages,
              "Unkown sv_type 'nothing'\nsv_type:\n\t      m3 : mode 3\n");  // hidden row unlisted
}

}  // namespace
