// Runs each fuzz entry over its committed corpus and a bounded set of deterministic mutations.

#include <gtest/gtest.h>

#include <string>

#include "fuzz_corpus.h"
#include "fuzz_targets.h"

namespace {

using platform::test_support::FuzzEntry;

constexpr int kMutations = 4000;

// The target string is both the trace label and the corpus folder, so it must match a directory
// under FAMILYE_FUZZ_CORPUS.
void RunTarget(const std::string& target, FuzzEntry entry) {
    SCOPED_TRACE(target);
    const platform::test_support::Mutator mutator(
        {.bytes = {0, 1, 2, 3, 4, 5, 6, 9, 0x7F, 0x80, 0xFF, '\t', '\n', '@', '/'},
         .shorts = {0, 1, 2, 256, 512, 4080, 0xFFFF},
         .words = {0, 1, 2, 5, 16, 32, 72, 4080, 0x7FFFFFFF, 0xFFFFFFFF}},
        /*copyChunks=*/true);
    platform::test_support::RunMutations(
        platform::test_support::LoadCorpus(std::string(FAMILYE_FUZZ_CORPUS) + "/" + target), kMutations, 20261217,
        mutator, entry);
}

TEST(FamilyEEngineFuzz, SelectTable) {
    RunTarget("select_table", FuzzFamilyESelectTable);
}
TEST(FamilyEEngineFuzz, DotTable) {
    RunTarget("dot_table", FuzzFamilyEDotTable);
}
// Shares the dot_table corpus with the test above, since both entries hand the bytes to the same
// parser and differ in level count and fill mode.
TEST(FamilyEEngineFuzz, DotTablePipelineA) {
    RunTarget("dot_table", FuzzFamilyEDotTablePipelineA);
}
TEST(FamilyEEngineFuzz, Screen) {
    RunTarget("screen", FuzzFamilyEScreen);
}
TEST(FamilyEEngineFuzz, Correction) {
    RunTarget("correction", FuzzFamilyECorrection);
}

// The entry builds the colour grid for one read object in sixteen, counted by a static that runs
// on across inputs, so whether a given input reaches the grid depends on what ran before it.
TEST(FamilyEEngineFuzz, Colour) {
    RunTarget("colour", FuzzFamilyEColour);
}

TEST(FamilyEEngineFuzz, InkTable) {
    RunTarget("ink_table", FuzzFamilyEInkTable);
}

}  // namespace
