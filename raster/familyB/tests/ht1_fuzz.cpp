// The family-B method-1 resource readers over their committed corpus and deterministic mutations.

#include <gtest/gtest.h>

#include <string>

#include "engine/mem.h"
#include "familyB/ht1_resources.h"
#include "fuzz_corpus.h"

namespace {

int FuzzHt1Matrix(const uint8_t* data, size_t size) {
    MemInit();
    for (const int channels : {1, 4, 8, 10}) {
        familyB::Ht1Matrix matrix{};
        familyB::Ht1LoadMatrix(&matrix, channels, data, size);
        HtFreeHandle(matrix.samples.handle);
    }
    return 0;
}

int FuzzHt1Phases(const uint8_t* data, size_t size) {
    for (const int channels : {4, 8, 10}) {
        familyB::Ht1Matrix matrix{};
        matrix.width = 64;
        matrix.height = 32;
        familyB::Ht1ReadPhases(&matrix, channels, data, size);
    }
    return 0;
}

void RunTarget(const std::string& target, platform::test_support::FuzzEntry entry) {
    SCOPED_TRACE(target);
    const platform::test_support::Mutator mutator({.bytes = {0, 1, 2, 3, 0x7F, 0x80, 0xFF},
                                                   .shorts = {0, 1, 0x7FFF, 0xFFFF},
                                                   .words = {0, 1, 10, 0x7FFFFFFF, 0xFFFFFFFF}});
    platform::test_support::RunMutations(
        platform::test_support::LoadCorpus(std::string(FAMILYB_CORPUS) + "/" + target), 2000, 20261217,
        mutator, entry);
    MemInit();
}

TEST(FamilyBFuzz, Ht1Matrix) {
    RunTarget("ht1_matrix", FuzzHt1Matrix);
}
TEST(FamilyBFuzz, Ht1Phases) {
    RunTarget("ht1_phases", FuzzHt1Phases);
}

}  // namespace
