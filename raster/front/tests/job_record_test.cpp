// The job record as the plug-in entry reads it, through the whole rasterizer: the committed fixtures end
// with their result codes, and the fuzz entry survives the corpus and mutations of it. Any crash or
// sanitizer report fails the test run.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "front_test_support.h"
#include "fuzz_corpus.h"
#include "halftone_stages.h"
#include "job_record_fuzz.h"
#include "result_codes.h"

namespace {

using platform::test_support::FuzzInput;
using platform::test_support::LoadCorpus;

FuzzInput Fixture(const std::string& name) {
    std::ifstream in(std::string(JOB_RECORD_CORPUS) + "/" + name, std::ios::binary);
    return FuzzInput(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(JobRecordFixtures, EndWithTheirResultCodes) {
    struct Case {
        const char* file;
        int expected;
    };
    const Case cases[] = {
        {"valid.bin", kRasterOk},
        {"valid_nozzle_no_form_feed_v110.bin", kRasterOk},
        // A calibration that cannot be used is left out: the page prints uncalibrated, and says so.
        {"calibration_unusable.bin", kRasterPrintedUncalibrated},
        {"printer_data_unusable.bin", kRasterOk},
        // Text fields without a terminator are refused before they are read.
        {"input_unterminated.bin", kRasterInvalid},
        {"print_unterminated.bin", kRasterInvalid},
        {"calibration_unterminated.bin", kRasterInvalid},
        // Expand 100 is no print mode's: refused before the size estimate.
        {"absurd_expand.bin", kRasterInvalid},
        // Inch resolutions of 2^32 dpi and more do not fit the whole number the page is sized with.
        {"xresolution_overflow.bin", kRasterInvalid},
        {"xresolution_2_32.bin", kRasterInvalid},
    };
    InstallHalftoneStages();
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const FuzzInput input = Fixture(c.file);
        ASSERT_FALSE(input.empty());
        EXPECT_EQ(RunJobRecordInput(input.data(), input.size()), c.expected);
    }
    testing::internal::GetCapturedStderr();
}

// Beside bit flips, byte changes, truncation and insertion, writes the words that matter in the record's
// integers (resolutions, factors, flags, version) and the bytes that end or divide a path.
const platform::test_support::Mutator& RecordMutator() {
    static const platform::test_support::Mutator mutator(
        {.bytes = {0, '/', '.', 0xFF},
         .words = {0, 1, 2, 3, 7, 8, 0x10, 0x18, 100, 0x200, 0x220, 720, 1440, 2880, 0x7FFFFFFF,
                   0xFFFFFFFF}});
    return mutator;
}

// A whole job sets up the colour engine, which takes most of a second under the sanitizers: the corpus
// and a few mutations run through the real rasterizer ...
TEST(JobRecordFuzz, WholeRasterizerSurvivesCorpusAndMutations) {
    InstallHalftoneStages();
    platform::test_support::RunMutations(LoadCorpus(JOB_RECORD_CORPUS), 16, 20261216, RecordMutator(),
                                         FuzzJobRecord);
}

// ... and many more through the entry, the job check, the estimate, the arguments, the framing and the
// embedded rasterizer's parameter reading, with stand-in halftone stages.
TEST(JobRecordFuzz, EntrySurvivesManyMutationsWithStandInStages) {
    front_test::StandInScript script;
    front_test::StandInStages stages(script);
    platform::test_support::RunMutations(LoadCorpus(JOB_RECORD_CORPUS), 3000, 20261217, RecordMutator(),
                                         FuzzJobRecord);
}

}  // namespace
