// Runs the INI reader's fuzz entry over the committed corpus and a bounded set of
// deterministic mutations of it. Any crash, abort or sanitizer report fails the run.

#include <gtest/gtest.h>

#include "fuzz_corpus.h"
#include "ini_reader_fuzz.h"

namespace {

constexpr int kMutations = 3000;

TEST(IniReaderFuzz, ReaderSurvivesCorpusAndMutations) {
    const platform::test_support::Mutator mutator(
        {.bytes = {'\n', '\r', '[', ']', '=', ':', ' ', 'A', 0, 0xEF, 0xBB, 0xBF}}, /*copyChunks=*/true);
    platform::test_support::RunMutations(platform::test_support::LoadCorpus(INI_FUZZ_CORPUS), kMutations,
                                         20261216, mutator, FuzzIniReader);
}

}  // namespace
