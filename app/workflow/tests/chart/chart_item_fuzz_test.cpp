// Runs the item-walk fuzz entry over the committed corpus and deterministic
// mutations of it; the buffer of every run is exactly the list, so a read outside
// the list is caught.

#include <gtest/gtest.h>

#include "chart_item_fuzz.h"
#include "fuzz_corpus.h"

namespace workflow::test {
namespace {

TEST(ChartItemFuzz, WalkStaysInsideForgedLists) {
    const platform::test_support::Mutator mutator(
        {.shorts = {0, 1, 2, 3, 4, 16, 17, 74, 374, 0x7FFF, 0xFFFF},
         .words = {0, 1, 2, 6, 28, 74, 170, 374, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF}},
        true);
    platform::test_support::RunMutations(platform::test_support::LoadCorpus(CHART_ITEM_FUZZ_CORPUS), 20000,
                                         20261217, mutator, FuzzChartItemWalk);
}

}  // namespace
}  // namespace workflow::test
