// Runs the SNMP decoder's fuzz entry over the committed corpus and a bounded set of deterministic
// mutations of it. Any crash, abort or sanitizer report fails the run.

#include <gtest/gtest.h>

#include "fuzz_corpus.h"
#include "snmp_fuzz.h"

namespace {

constexpr int kMutations = 4000;

TEST(SnmpDecodeFuzz, DecoderSurvivesCorpusAndMutations) {
    const platform::test_support::Mutator mutator(
        {.bytes = {0x30, 0x02, 0x04, 0x05, 0x06, 0xA0, 0xA2, 0x80, 0x81, 0x82, 0x00, 0xFF},
         .shorts = {0x0130, 0x0002}},
        /*copyChunks=*/true);
    platform::test_support::RunMutations(platform::test_support::LoadCorpus(SNMP_CORPUS), kMutations,
                                         20261217, mutator, FuzzSnmpDecode);
}

}  // namespace
