// Replays the driver-settings parser's fuzz corpus and a bounded set of deterministic mutations of it.

#include <gtest/gtest.h>

#include "driver_settings_fuzz.h"
#include "fuzz_corpus.h"

namespace {

TEST(DriverSettingsFuzz, ParserSurvivesCorpusAndMutations) {
    const platform::test_support::Mutator mutator({.bytes = {'\n', '=', ' ', '-', '0', '9', 0, 0xFF}},
                                                  /*copyChunks=*/true);
    platform::test_support::RunMutations(platform::test_support::LoadCorpus(QEL_CORPUS), 3000, 20260419,
                                         mutator, FuzzDriverSettings);
}

}  // namespace
