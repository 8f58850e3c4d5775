// Runs the user-dirs reader's fuzz entry over the committed corpus and a bounded set
// of deterministic mutations of it. Any crash, abort or sanitizer report fails the run.

#include <gtest/gtest.h>

#include "fuzz_corpus.h"
#include "user_dirs_fuzz.h"

namespace {

constexpr int kMutations = 3000;

TEST(UserDirsFuzz, ReaderSurvivesCorpusAndMutations) {
    const platform::test_support::Mutator mutator(
        {.bytes = {'\n', '\r', '"', '\\', '=', '$', '/', '#', ' ', 'H', 0, 0xFF}}, /*copyChunks=*/true);
    platform::test_support::RunMutations(platform::test_support::LoadCorpus(USER_DIRS_FUZZ_CORPUS), kMutations,
                                         20261219, mutator, FuzzUserDirs);
}

}  // namespace
