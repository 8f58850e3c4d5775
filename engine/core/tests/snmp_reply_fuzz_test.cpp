// Runs the SNMP reply searches' fuzz entry over the committed corpus and a bounded set of
// deterministic mutations of it. Any crash, abort or sanitizer report fails the run.

#include <gtest/gtest.h>

#include "fuzz_corpus.h"
#include "snmp_reply_fuzz.h"

namespace {

constexpr int kMutations = 3000;

TEST(SnmpReplyFuzz, SearchesSurviveCorpusAndMutations) {
    const platform::test_support::Mutator mutator(
        {.bytes = {'@', 'B', 'D', 'C', 0x30, 0x06, 0x04, 0x81, 0xFF}, .shorts = {0x8130, 0x2B06}},
        /*copyChunks=*/true);
    platform::test_support::RunMutations(platform::test_support::LoadCorpus(SNMP_REPLY_CORPUS), kMutations,
                                         20261217, mutator, FuzzSnmpReply);
}

}  // namespace
