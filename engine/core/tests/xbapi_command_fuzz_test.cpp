// Runs the command object's answer fuzz entry over its committed corpus and a bounded set of
// deterministic mutations of it.

#include <gtest/gtest.h>

#include <string>

#include "fuzz_corpus.h"
#include "xbapi_command_fuzz.h"

namespace {

TEST(XbapiCommandFuzz, Answers) {
    const platform::test_support::Mutator mutator(
        {.bytes = {0, '0', '1', '9', 'a', 'F', 'G', '\r', '\n', ':', 0xFF}, .shorts = {0, 1, 0xFFFF}},
        /*copyChunks=*/true);
    platform::test_support::RunMutations(platform::test_support::LoadCorpus(COMMAND_ANSWER_CORPUS), 10000,
                                         20261217, mutator, FuzzCommandAnswer);
}

}  // namespace
