// Runs the serial-number file fuzz entry over the committed corpus and a bounded
// set of deterministic mutations of it. Any crash, abort or sanitizer report fails the run.

#include <gtest/gtest.h>

#include "fuzz_corpus.h"
#include "serial_info_fuzz.h"

namespace {

constexpr int kMutations = 3000;

TEST(SerialInfoFuzz, ReaderSurvivesCorpusAndMutations) {
    const platform::test_support::Mutator mutator({.bytes = {0, 'A', 'a', 0xFF, ' '}}, /*copyChunks=*/true);
    platform::test_support::RunMutations(platform::test_support::LoadCorpus(SERIAL_INFO_FUZZ_CORPUS),
                                         kMutations, 20261216, mutator, FuzzSerialInfo);
}

}  // namespace
