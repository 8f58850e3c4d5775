// The bytes every method-1 group leaves on a fixed page, pinned: each group's output, error rows and
// generator after a page of colour ramps in two-line bands (the first band starting inside an output
// byte, one band a single line) must not change when the kernels' shared parts are reworked. A
// changed digest means changed printed dots; the digests were taken from the groups as they print.

#include <gtest/gtest.h>

#include <cstdint>

#include "group_cases.h"
#include "test_state.h"

namespace kernels1_test {
namespace {

constexpr int32_t kWidth = 200;

// A colour ramp that drifts down the page, every seventh pixel tagged for the second grid.
BandInput Ramp(int32_t y) {
    BandInput input;
    for (int32_t l = 0; l < 2; ++l) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const int32_t v = x + 11 * (y + l);
            input.colour[l].push_back(static_cast<uint8_t>(v * 3 % 256));
            input.colour[l].push_back(static_cast<uint8_t>((v * 5 + 60) % 256));
            input.colour[l].push_back(static_cast<uint8_t>((255 - v) % 256));
            input.tags[l].push_back(x % 7 == 0 ? 0 : 85);
        }
    }
    return input;
}

uint64_t Digest(const std::vector<uint32_t>& words, uint64_t h) {
    for (uint32_t w : words) {
        for (int32_t b = 0; b < 4; ++b) {
            h ^= (w >> (8 * b)) & 0xFFu;
            h *= 1099511628211u;
        }
    }
    return h;
}

uint64_t PageDigest(const GroupCase& g, int32_t mode) {
    TestState t(kWidth, g.ratio, g.bits, mode, g.inks);
    t.SetGradientGrid();
    uint64_t h = 1469598103934665603u;
    const int32_t bitOffset = g.bits == 1 ? 3 : 1;
    for (int32_t y = 0; y < 12; y += 2) {
        const int32_t lines = y == 6 ? 1 : 2;
        t.ClearOutput();
        EXPECT_EQ(t.Run(g.root, y, Ramp(y), 0, kWidth - 2 * y, y == 0 ? bitOffset : 0, lines), 0) << y;
        h = Digest(t.Snapshot(), h);
    }
    return h;
}

TEST(PageBytesTest, EveryGroupPrintsTheSamePage) {
    struct Pinned {
        const char* name;
        int32_t mode;
        uint64_t digest;
    };
    const Pinned pinned[] = {
        {"OneBitEqual4", 3, 0x74ce9290dca0a215u},  {"TwoBitEqual4", 1, 0xec5a712158e657a4u},
        {"TwoBitEqual4", 3, 0xb74e548db1c058bdu},  {"OneBitEqual8", 3, 0xf276d320ecf6269cu},
        {"TwoBitEqual", 1, 0x545426f54c583075u},   {"TwoBitEqual", 3, 0xd317fca87ad1a9a3u},
        {"OneBitWide", 1, 0x4f00873acb711380u},    {"OneBitWide", 3, 0xf276d320ecf6269cu},
        {"TwoBitWide", 1, 0xbda8cca8cd1e712cu},    {"TwoBitWide", 3, 0xd317fca87ad1a9a3u},
        {"TwoBitTall4", 1, 0x52da806d0c02763cu},   {"TwoBitTall4", 3, 0xb74e548db1c058bdu},
        {"TwoBitTall", 1, 0x5d7389a0f0fa9e49u},    {"TwoBitTall", 3, 0xd317fca87ad1a9a3u},
        {"OneBitWide4", 1, 0x128b5a16ca46e952u},   {"OneBitWide4", 3, 0x74ce9290dca0a215u},
        {"TwoBitWide4", 1, 0x9c8b5465a8367ec1u},   {"TwoBitWide4", 3, 0xb74e548db1c058bdu},
        {"TwoBitWidest4", 1, 0xa912bc74462ca39bu}, {"TwoBitWidest4", 3, 0xb74e548db1c058bdu},
        {"TwoBitWidest", 1, 0x74f338a4a423f21bu},  {"TwoBitWidest", 3, 0xd317fca87ad1a9a3u},
    };
    for (const GroupCase& g : kGroupCases) {
        for (const int32_t mode : g.modes) {
            const uint64_t digest = PageDigest(g, mode);
            bool found = false;
            for (const Pinned& p : pinned) {
                if (g.name == p.name && p.mode == mode) {
                    found = true;
                    EXPECT_EQ(digest, p.digest) << g.name << " mode " << mode;
                }
            }
            EXPECT_TRUE(found) << "{\"" << g.name << "\", " << mode << ", 0x" << std::hex << digest << "u},";
        }
    }
}

}  // namespace
}  // namespace kernels1_test
