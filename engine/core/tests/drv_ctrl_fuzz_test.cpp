// Runs the driver-answer fuzz entry over the committed corpus and a bounded set of deterministic
// mutations of it. Any crash, abort or sanitizer report fails the run.

#include <gtest/gtest.h>

#include "drv_ctrl_fuzz.h"
#include "fuzz_corpus.h"

namespace {

constexpr int kMutations = 2000;

TEST(DriverAnswersFuzz, ReadingSurvivesCorpusAndMutations) {
    const platform::test_support::Mutator mutator({.bytes = {'0', 'B', ' ', 0, 1, 0xFF},
                                                   .shorts = {0, 0xFFFF},
                                                   .words = {0, 1, 96, 97, 0x7FFFFFFF, 0xFFFFFFFF}},
                                                  /*copyChunks=*/true);
    platform::test_support::RunMutations(platform::test_support::LoadCorpus(DRIVER_ANSWERS_CORPUS),
                                         kMutations, 20261217, mutator, FuzzDriverAnswers);
}

}  // namespace
