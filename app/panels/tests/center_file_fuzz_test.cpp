// Runs the centre dialog's file-reading fuzz entry over the calibration-file
// corpus and a bounded set of deterministic mutations of it.

#include <gtest/gtest.h>

#include "center_file_fuzz.h"
#include "fuzz_corpus.h"

namespace {

constexpr int kMutations = 3000;

// Beside bit flips, byte changes, truncation and insertion, writes the header
// kinds, versions and text bytes the reader decides by.
TEST(CenterFileFuzz, ReadingSurvivesCorpusAndMutations) {
    const platform::test_support::Mutator mutator({.bytes = {0, 1, 'i', '1', 0x7F, 0x80, 0xFF},
                                                   .shorts = {0, 255, 256, 271, 272, 511, 512, 0xFFFF},
                                                   .words = {0, 7, 400, 0x7FFFFFFF, 0xFFFFFFFF}},
                                                  /*copyChunks=*/true);
    platform::test_support::RunMutations(platform::test_support::LoadCorpus(CENTER_FILE_FUZZ_CORPUS),
                                         kMutations, 20261217, mutator, FuzzCenterFileSettings);
}

}  // namespace
