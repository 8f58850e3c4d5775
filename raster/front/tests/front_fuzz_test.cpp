// Runs the front end's fuzz entries over their committed corpora and a bounded set of deterministic
// mutations of them. Any crash or sanitizer report fails the test run.

#include <gtest/gtest.h>

#include <string>

#include "front_fuzz.h"
#include "fuzz_corpus.h"

namespace front_test {
namespace {

using platform::test_support::FuzzEntry;

constexpr int kMutations = 3000;

// Text readers: beside bit flips and byte changes, the characters that end or split words and numbers.
void RunTextTarget(const std::string& corpus, FuzzEntry entry) {
    SCOPED_TRACE(corpus);
    const platform::test_support::Mutator mutator(
        {.bytes = {0, ' ', '\t', '\n', '\r', ';', '\'', '"', ',', ':', '-', '%', 'x', '0', '9', 0xFF}},
        /*copyChunks=*/true);
    // The pattern loader reports on the standard output, the keywords on the standard error.
    testing::internal::CaptureStdout();
    platform::test_support::RunMutations(platform::test_support::LoadCorpus(FRONT_FUZZ_CORPUS "/" + corpus),
                                         kMutations, 20261216, mutator, entry);
    testing::internal::GetCapturedStdout();
}

TEST(FrontFuzz, ParameterFile) {
    RunTextTarget("para_file", FuzzParaFile);
}
TEST(FrontFuzz, ParameterWords) {
    RunTextTarget("para_words", FuzzParaWords);
}
TEST(FrontFuzz, PatternInput) {
    RunTextTarget("pattern", FuzzPatternInput);
}

}  // namespace
}  // namespace front_test
