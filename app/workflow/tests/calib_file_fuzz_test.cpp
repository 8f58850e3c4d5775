// Runs the calibration-file fuzz entry over the committed corpus and a bounded set
// of deterministic mutations of it. Any crash or sanitizer report fails the run.

#include <gtest/gtest.h>

#include "calib_file_fuzz.h"
#include "fuzz_corpus.h"
#include "workflow_test_support.h"

namespace workflow {
namespace {

constexpr int kMutations = 3000;

// Beside bit flips, byte changes, truncation and insertion, writes the words that
// steer a reader: versions around 272 and 512, states, kinds, channel counts,
// sizes and offsets.
TEST(CalibFileFuzz, ReadingAndUpgradeSurviveCorpusAndMutations) {
    test::ScopedTimeZone zone("XST-2");
    const platform::test_support::Mutator mutator(
        {.bytes = {0, 1, 2, 3, 5, 16, 17, 0x7F, 0x80, 0xFF},
         .shorts = {0, 1, 2, 3, 5, 271, 272, 511, 512, 0x7FFF, 0xFFFF},
         .words = {0, 1, 16, 17, 352, 400, 510, 0x7FFFFFFF, 0xFFFFFFFF}},
        /*copyChunks=*/true);
    platform::test_support::RunMutations(platform::test_support::LoadCorpus(CALIB_FILE_FUZZ_CORPUS),
                                         kMutations, 20261216, mutator, FuzzCalibFile);
}

}  // namespace
}  // namespace workflow
