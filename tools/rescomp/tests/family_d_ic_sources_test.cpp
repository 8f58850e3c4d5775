// The text resources of family D's text-configured engine: each is written only when every job its
// source names reads it, and the ic_data block loses its source lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d_ic_sources.h"

namespace {

// Serves a single job: ink set 9 named Pro8 from the color_cnv line, at 720 x 720 from the one
// line between the mode tags. The cases below depend on these values, so a change here changes
// which of them are written.
const std::string kBlock =
    "zzzz\n<ic_data>\n<version=\"10_03\">\n<ink_num=2>\n<id_row=1>\n<id=0:50-50>\n<color_cnv=9:Pro8::0:1>\n"
    "<default_id_step=10>\n<default_id_lowest_value=20>\n<default_rank_lower_limmt=0>\n"
    "<default_rank_upper_limmt=40>\n<default_nc_range=2>\n<mode>\n720 720 single a 1 &\n</mode>\n</ic_data>\n";

TEST(FamilyDIcSourcesTest, IcDataIsWrittenForTheJobsItServes) {
    struct Case {
        const char* what;
        std::string checks;
        bool written;
    };
    // A #check line names a job by ink set, ink-set name and two resolutions, with "-" for any
    // name. At least one is required, and one job that cannot be read refuses the whole source: in
    // the fourth case the first job is fine, but 1440 720 has no mode line.
    const Case cases[] = {
        {"its own job", "#check 9 Pro8 720 720\n", true},
        {"any ink-set name", "# a comment\n#check 9 - 720 720\n", true},
        {"no job named", "# a comment\n", false},
        {"a resolution without a mode line", "#check 9 Pro8 720 720\n#check 9 Pro8 1440 720\n", false},
        {"a job line without its values", "#check 9 Pro8\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> block;
        std::string error;
        EXPECT_EQ(WriteIcDataBlock(c.checks + kBlock, &block, &error), c.written) << error;
        if (c.written) {
            // The block begins at "zzzz", with the comment and #check lines gone, and ends with
            // one added zero byte.
            std::vector<uint8_t> expected(kBlock.begin(), kBlock.end());
            expected.push_back(0);
            EXPECT_EQ(block, expected);
        }
    }
}

TEST(FamilyDIcSourcesTest, HeaderTableIsReadUnderTheFamilysRules) {
    const std::string table =
        "@check 1 0 0 720 720 2\n// 500\ntitle\nNo CMM-ID INK-ID KVD-ID yosk_dither Halftone media H-RES V-RES "
        "DocType subType OUT_BIT ink_set Micro\n1 100 500 600 701 Diffusion Plain 720 720 Photo 0 2 Pro8 M\n//\n";
    // The table's row uses the names Diffusion, Plain and Photo, and the three lines after the
    // table list them in that order: halftones, media, document types. Photo stands eighth, behind
    // seven fillers.
    const std::string docTypes = "d0 d1 d2 d3 d4 d5 d6 Photo\n";
    std::vector<uint8_t> block;
    std::string error;
    // The short halftone list has two names; the refused one below differs only in running to
    // thirteen, so its length alone decides.
    EXPECT_TRUE(WriteFamilyDIcHeaderTableBlock(table + "Off Diffusion\nPlain\n" + docTypes, &block, &error)) << error;
    // A thirteenth name is more than the family's list holds.
    EXPECT_FALSE(WriteFamilyDIcHeaderTableBlock(
        table + "Off Diffusion m2 m3 m4 m5 m6 m7 m8 m9 m10 m11 m12\nPlain\n" + docTypes, &block, &error));
}

}  // namespace
