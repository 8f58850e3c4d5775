// Runs the state-file fuzz entries over the committed corpus and a bounded set of
// deterministic mutations of it. Any crash, abort or sanitizer report fails the run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz_corpus.h"
#include "platform/clock.h"
#include "state_fuzz.h"

namespace {

namespace ts = platform::test_support;

constexpr int kMutations = 3000;
constexpr uint32_t kSeed = 20261216;

std::vector<ts::FuzzInput> Corpus(const std::string& target) {
    return ts::LoadCorpus(std::string(STATE_FUZZ_CORPUS) + "/" + target);
}

// Writes drying times around the limits and text bytes over the block.
TEST(StateFileFuzz, EnvSet) {
    const ts::Mutator mutator({.bytes = {0, 'A', '/', 0xFF}, .words = {0, 1, 9, 10, 120, 121, 0xFFFFFFFF}},
                              /*copyChunks=*/true);
    ts::RunMutations(Corpus("env_set"), kMutations, kSeed, mutator, FuzzEnvSet);
}

// Writes dates that are real, nearly real and far from any calendar.
TEST(StateFileFuzz, CheckHistory) {
    platform::TestClock clock;
    platform::ScopedClock scoped(clock);
    const ts::Mutator mutator({.words = {0, 20260101, 20251231, 20260230, 99999999, 0x7FFFFFFF, 0xFFFFFFFF}});
    ts::RunMutations(Corpus("check_history"), kMutations, kSeed, mutator, FuzzCheckHistory);
}

}  // namespace
