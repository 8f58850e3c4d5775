// Runs the library's fuzz entries over the committed corpora and bounded deterministic mutations.

#include <gtest/gtest.h>

#include "fuzz_corpus.h"
#include "xbapi32_fuzz.h"

namespace {

using platform::test_support::LoadCorpus;
using platform::test_support::Mutator;
using platform::test_support::RunMutations;

constexpr int kMutations = 3000;
const std::filesystem::path kCorpus = XBAPI32_CORPUS;

// A broken rule makes the entry call std::abort, so it ends the whole test process instead of
// failing one expectation.
TEST(Xbapi32Fuzz, FrameReplies) {
    const Mutator mutator({.bytes = {0x00, 0xFF, 0xFE}, .words = {0, 1, 0x10000, 0x10001, 0xFFFFFFFF}});
    RunMutations(LoadCorpus(kCorpus / "frame_reply"), kMutations, 20261217, mutator, FuzzFrameReplies);
}

TEST(Xbapi32Fuzz, SnmpReadReplies) {
    const Mutator mutator({.bytes = {0x30, 0x04, 0x06, 0xA2, 0x80, 0x81, 0x82, 0x00, 0xFF}}, /*copyChunks=*/true);
    RunMutations(LoadCorpus(kCorpus / "snmp_reply"), kMutations, 20261218, mutator, FuzzSnmpReadReply);
}

TEST(Xbapi32Fuzz, UsbDeviceIds) {
    // The newline carries the most weight here: FuzzUsbDeviceId splits its input at the first one,
    // so adding or losing it moves bytes between the URI and the device-id block.
    const Mutator mutator({.bytes = {';', ':', '%', '?', '&', '/', '\n', 0x00, 0xFF}, .shorts = {0x0000, 0xFFFF}},
                          /*copyChunks=*/true);
    RunMutations(LoadCorpus(kCorpus / "usb_device_id"), kMutations, 20261219, mutator, FuzzUsbDeviceId);
}

TEST(Xbapi32Fuzz, StandardStatus) {
    // Read as int32_t, the last three words are -3, 2147483647 and -2147483648, extremes for the
    // supply level and capacity that the entry takes from bytes 4 to 11.
    const Mutator mutator({.bytes = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x40, 0x80, 0xFF},
                           .words = {0, 100, 0xFFFFFFFD, 0x7FFFFFFF, 0x80000000}});
    RunMutations(LoadCorpus(kCorpus / "standard_status"), kMutations, 20261220, mutator, FuzzStandardStatus);
}

}  // namespace
