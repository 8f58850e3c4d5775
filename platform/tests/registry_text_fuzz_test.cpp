// Runs the registry store's text fuzz entry over the committed corpus and a bounded
// set of deterministic mutations of it. Any crash, abort or sanitizer report fails the run.

#include <gtest/gtest.h>

#include "fuzz_corpus.h"
#include "registry_text_fuzz.h"

namespace {

constexpr int kMutations = 3000;

TEST(RegistryTextFuzz, ReaderSurvivesCorpusAndMutations) {
    const platform::test_support::Mutator mutator(
        {.bytes = {'\n', '\r', '[', ']', '"', '\\', '=', '%', 'x', ':', ';', '0', 'F', 0, 0xFF}},
        /*copyChunks=*/true);
    platform::test_support::RunMutations(platform::test_support::LoadCorpus(REGISTRY_TEXT_FUZZ_CORPUS),
                                         kMutations, 20261216, mutator, FuzzRegistryText);
}

}  // namespace
