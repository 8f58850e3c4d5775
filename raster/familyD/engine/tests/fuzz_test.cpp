// Runs each fuzz entry over its committed corpus and a bounded set of deterministic mutations.

#include <gtest/gtest.h>

#include <string>

#include "engine/mem.h"
#include "fuzz_corpus.h"
#include "fuzz_targets.h"

namespace {

using platform::test_support::FuzzEntry;

constexpr int kMutations = 600;

// Binary resources: small numbers, sizes and the ends of the value ranges.
const platform::test_support::Mutator kBinaryMutator(
    {.bytes = {0, 1, 2, 3, 4, 8, 0x7F, 0x80, 0xFF}, .words = {0, 1, 2, 4, 8, 16, 64, 4080, 0x7FFFFFFF, 0xFFFFFFFF}},
    /*copyChunks=*/true);
// Text resources: the characters their grammar turns on, line ends and the text's end marks.
const platform::test_support::Mutator kTextMutator(
    {.bytes = {'<', '>', '=', ':', ',', '-', '*', '&', '/', '@', ' ', '\t', '\n', '\r', '0', '9', 'a', 'n', 0, 0x1A,
               0xFE, 0xFF}},
    /*copyChunks=*/true);

void RunTarget(const std::string& target, FuzzEntry entry,
               const platform::test_support::Mutator& mutator = kBinaryMutator) {
    SCOPED_TRACE(target);
    platform::test_support::RunMutations(
        platform::test_support::LoadCorpus(std::string(FAMILYD_FUZZ_CORPUS) + "/" + target), kMutations, 20261217,
        mutator, entry);
    MemInit();
}

TEST(FamilyDEngineFuzz, HeaderTable) {
    RunTarget("header_table", FuzzFamilyDHeaderTable);
}
TEST(FamilyDEngineFuzz, IcHeaderTable) {
    RunTarget("ic_header_table", FuzzFamilyDIcHeaderTable, kTextMutator);
}
TEST(FamilyDEngineFuzz, IcData) {
    RunTarget("ic_data", FuzzFamilyDIcData, kTextMutator);
}
TEST(FamilyDEngineFuzz, IcRows) {
    RunTarget("ic_rows", FuzzFamilyDIcRows, kTextMutator);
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
