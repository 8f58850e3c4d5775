/*
 * Runs the reader over the stored corpus and mutations of it, handing the mutator line ends, NUL,
 * blank, quote and number characters as bytes.
 */
#include <gtest/gtest.h>

#include "fuzz_corpus.h"
#include "read_measurement_fuzz.h"

namespace {

using platform::test_support::LoadCorpus;
using platform::test_support::Mutator;
using platform::test_support::RunMutations;

TEST(ReadMeasurementFileFuzz, CorpusAndMutationsReadSafely) {
    const Mutator mutator({.bytes = {'\n', '\r', '\0', ' ', '"', '=', '-', '.', '9'}}, true);
    RunMutations(LoadCorpus(READ_MEASUREMENT_CORPUS), 1500, 31, mutator, FuzzReadMeasurementFile);
}

}  // namespace
