/*
 * Runs the prompt fuzz entry over the stored corpus and mutations of it, built from the characters
 * of printf conversions plus a NUL byte.
 */
#include <gtest/gtest.h>

#include "fuzz_corpus.h"
#include "point_prompt_fuzz.h"

namespace {

using platform::test_support::LoadCorpus;
using platform::test_support::Mutator;
using platform::test_support::RunMutations;

TEST(PointPromptFuzz, CorpusAndMutationsFormatSafely) {
    const Mutator mutator({.bytes = {'%', 'd', 'i', 's', 'n', '-', '0', '9', '.', '*', '\0'}}, true);
    RunMutations(LoadCorpus(POINT_PROMPT_CORPUS), 2000, 23, mutator, FuzzPointPrompt);
}

}  // namespace
