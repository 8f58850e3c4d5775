// The usv table readers' fuzz entry over its committed corpus and deterministic mutations of it.

#include <gtest/gtest.h>

#include "fuzz_corpus.h"
#include "usv_tables_fuzz.h"

namespace {

TEST(UsvFuzz, TableReaders) {
    const platform::test_support::Mutator mutator(
        {.bytes = {0, 1, 0x7F, 0x80, 0xFF}, .shorts = {0, 1, 0xFFFF, 0x8000, 0x7FFF, 1001, 1014, 1103, 106, 307}},
        /*copyChunks=*/true);
    platform::test_support::RunMutations(platform::test_support::LoadCorpus(USV_FUZZ_CORPUS), 600, 20261217,
                                         mutator, FuzzUsvTables);
}

}  // namespace
