/*
 * Runs the stored corpus and mutations of it through FuzzMeasFiles.
 */
#include <gtest/gtest.h>

#include "fuzz_corpus.h"
#include "meas_file_fuzz.h"

namespace {

using platform::test_support::LoadCorpus;
using platform::test_support::Mutator;
using platform::test_support::RunMutations;

TEST(MeasFileFuzz, CorpusAndMutationsReadSafely) {
    // These bytes steer the text readers: line ends, blanks, separators, quotes and parts of
    // numbers.
    const Mutator mutator({.bytes = {'\n', '\r', '\0', ' ', ',', '"', '-', '.', '9'}}, true);
    RunMutations(LoadCorpus(MEAS_FUZZ_CORPUS), 1500, 21, mutator, FuzzMeasFiles);
}

}  // namespace
