// Runs each fuzz entry over its committed corpus and a bounded set of deterministic mutations.

#include <gtest/gtest.h>

#include <string>

#include "engine/mem.h"
#include "fuzz_corpus.h"
#include "fuzz_targets.h"

namespace {

using platform::test_support::FuzzEntry;

constexpr int kMutations = 600;

void RunTarget(const std::string& target, FuzzEntry entry) {
    SCOPED_TRACE(target);
    const platform::test_support::Mutator mutator(
        {.bytes = {0, 1, 2, 3, 4, 8, 0x7F, 0x80, 0xFF},
         .words = {0, 1, 2, 4, 8, 16, 64, 4080, 0x7FFFFFFF, 0xFFFFFFFF}},
        /*copyChunks=*/true);
    platform::test_support::RunMutations(
        platform::test_support::LoadCorpus(std::string(FAMILYD_FUZZ_CORPUS) + "/" + target), kMutations, 20261217,
        mutator, entry);
    MemInit();
}

TEST(FamilyDEngineFuzz, HeaderTable) {
    RunTarget("header_table", FuzzFamilyDHeaderTable);
}
TEST(FamilyDEngineFuzz, Screen) {
    RunTarget("screen", FuzzFamilyDScreen);
}
TEST(FamilyDEngineFuzz, ScreenPhases) {
    RunTarget("phases", FuzzFamilyDScreenPhases);
}
TEST(FamilyDEngineFuzz, DotOrder) {
    RunTarget("dot_order", FuzzFamilyDDotOrder);
}

}  // namespace
