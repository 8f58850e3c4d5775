// Runs each fuzz entry over its committed corpus and a bounded set of deterministic mutations of it.
// Any crash, failed check or sanitizer report fails the test run.

#include <gtest/gtest.h>

#include <string>

#include "fuzz_corpus.h"
#include "wire_fuzz.h"

namespace {

using platform::test_support::FuzzEntry;

constexpr int kMutationsPerTarget = 20000;

void RunTarget(const std::string& target, FuzzEntry entry) {
    SCOPED_TRACE(target);
    const platform::test_support::Mutator mutator(
        {.bytes = {0, 1, 2, 3, 4, 15, 31, 32, 0xFF, '\r', '\n', ';', ':'}, .shorts = {0, 1, 0xFF, 0xFFFF}},
        /*copyChunks=*/true);
    platform::test_support::RunMutations(
        platform::test_support::LoadCorpus(std::string(WIRE_FUZZ_CORPUS) + "/" + target), kMutationsPerTarget,
        20261217, mutator, entry);
}

TEST(WireFuzz, StatusReply) {
    RunTarget("status_reply", FuzzStatusReply);
}
TEST(WireFuzz, DeviceId) {
    RunTarget("device_id", FuzzDeviceId);
}

}  // namespace
