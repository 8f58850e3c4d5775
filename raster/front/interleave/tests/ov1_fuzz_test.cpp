// Runs the override file's fuzz entry over its committed corpus and a bounded set of deterministic
// mutations of it. Any crash or sanitizer report fails the test run.

#include <gtest/gtest.h>

#include "fuzz_corpus.h"
#include "ov1_fuzz.h"

namespace svout_test {
namespace {

constexpr int kMutations = 1500;

// Beside bit flips and byte changes, the characters that split, sign and end the file's numbers.
TEST(OverrideFileFuzz, ReadAndWovenSurvivesCorpusAndMutations) {
    const platform::test_support::Mutator mutator(
        {.bytes = {0, ' ', '\n', '\r', '-', '+', '0', '1', '6', '9', 'x'}}, /*copyChunks=*/true);
    platform::test_support::RunMutations(platform::test_support::LoadCorpus(OV1_FUZZ_CORPUS), kMutations,
                                         20261216, mutator, FuzzOverrideFile);
}

}  // namespace
}  // namespace svout_test
