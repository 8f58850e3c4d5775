// Runs each fuzz entry over the committed corpus and a bounded set of deterministic mutations of it.
// Any crash or sanitizer report fails the test run.

#include <gtest/gtest.h>

#include <string>

#include "engine/mem.h"
#include "fuzz_corpus.h"
#include "fuzz_targets.h"

namespace {

using platform::test_support::FuzzEntry;

constexpr int kMutationsPerTarget = 3000;

void RunTarget(const std::string& target, FuzzEntry entry, int mutations = kMutationsPerTarget) {
    SCOPED_TRACE(target);
    const platform::test_support::Mutator mutator(
        {.bytes = {0, 1, 0x7F, 0x80, 0xFF, ' ', '-', '@', '/', '\n', 20, 21},
         .words = {0, 1, 4, 256, 512, 0x7FFFFFFF, 0xFFFFFFFF, 0x10000}},
        /*copyChunks=*/true);
    // The memory manager reports refused allocations on the standard error.
    platform::test_support::RunMutations(
        platform::test_support::LoadCorpus(std::string(ENGINE_FUZZ_CORPUS) + "/" + target),
        mutations, 20261216, mutator, entry);
    MemInit();
}

TEST(EngineFuzz, HeaderTable) {
    RunTarget("header_table", FuzzHeaderTable);
}
TEST(EngineFuzz, Unpack) {
    RunTarget("unpack", FuzzUnpack);
}
TEST(EngineFuzz, LevelTable) {
    RunTarget("level_table", FuzzLevelTable);
}
TEST(EngineFuzz, ColourTable) {
    RunTarget("colour_table", FuzzColourTable);
}
TEST(EngineFuzz, Profile) {
    RunTarget("profile", FuzzProfile);
}
TEST(EngineFuzz, CalibrationFile) {
    RunTarget("calibration_file", FuzzCalibrationFile);
}
TEST(EngineFuzz, IcData) {
    RunTarget("ic_data", FuzzIcData);
}
TEST(EngineFuzz, IcHeaderTable) {
    RunTarget("ic_header_table", FuzzIcHeaderTable);
}
TEST(EngineFuzz, IcColourTable) {
    RunTarget("ic_colour_table", FuzzIcColourTable);
}
TEST(EngineFuzz, Method2Resources) {
    // Each run builds nine 65536-entry tables, so fewer mutations keep the test to a few seconds.
    RunTarget("method2_resources", FuzzMethod2Resources, 150);
}
TEST(EngineFuzz, Method0Resources) {
    RunTarget("method0_resources", FuzzMethod0Resources);
}

}  // namespace
