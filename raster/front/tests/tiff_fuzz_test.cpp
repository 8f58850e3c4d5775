// Runs the TIFF reading fuzz entry over the committed corpus and a bounded set of
// deterministic mutations of it. Any crash or sanitizer report fails the test run.

#include <gtest/gtest.h>

#include "fuzz_corpus.h"
#include "tiff_fuzz.h"

namespace front_test {
namespace {

constexpr int kMutations = 3000;

// Beside bit flips, byte changes, truncation and insertion, writes 16- and 32-bit words that matter in a
// directory (counts, types, offsets, sizes). The source reports refused images on the standard error.
TEST(TiffFuzz, ReadingPathSurvivesCorpusAndMutations) {
    const platform::test_support::Mutator mutator(
        {.shorts = {0, 1, 2, 3, 4, 5, 8, 12, 13, 16, 0x7FFF, 0xFFFF},
         .words = {0, 1, 8, 256, 0x7FFFFFFF, 0xFFFFFFFF, 0x10000, 131073}});
    platform::test_support::RunMutations(platform::test_support::LoadCorpus(TIFF_FUZZ_CORPUS), kMutations,
                                         20261216, mutator, FuzzTiffRead);
}

}  // namespace
}  // namespace front_test
