// Block screening and the word packer against the dot-by-dot rule: every first dot, both dot sizes,
// both store orders, runs across several blocks and matrices whose index wraps in the middle of one.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "kernels2/ht_screen_block.h"

namespace {

using kernels2::HtDotWords;
using kernels2::HtScreenBlock;
using kernels2::HtTriple;

// The two output lines of a band and the dot words writing them.
template <int32_t kBits>
struct Lines {
    std::vector<uint8_t> bytes[2];
    explicit Lines(int32_t steps) {
        for (auto& line : bytes) line.assign(static_cast<size_t>(steps) + 8, 0xA5);
    }
    HtDotWords<kBits> Words(const uint32_t start[2], int32_t firstDot, bool lineOneLast) {
        uint8_t* const lines[2] = {bytes[0].data(), bytes[1].data()};
        HtDotWords<kBits> out(start, lines, firstDot);
        out.lineOneLast = lineOneLast;
        return out;
    }
};

// The rule: large below t2, else medium below t1, else small below t0; one bit: a dot below t2.
template <int32_t kBits>
uint32_t Code(const HtTriple& t, int32_t m) {
    if (kBits == 1) return t.t2 > m ? 1u : 0u;
    return t.t2 > m ? 3u : t.t1 > m ? 2u : t.t0 > m ? 1u : 0u;
}

template <int32_t kBits>
void ExpectBlockScreensAsTheRule(int32_t firstDot, int32_t steps, int32_t mask, bool lineOneLast) {
    std::mt19937 random(static_cast<uint32_t>(firstDot * 1000 + steps + mask));
    std::vector<int16_t> matrix(static_cast<size_t>(mask) + 4);
    for (auto& m : matrix) m = static_cast<int16_t>(random() % 8200 - 4100);
    std::vector<HtTriple> levels(4 * static_cast<size_t>(steps));
    for (auto& t : levels) {
        t.t0 = static_cast<int32_t>(random() % 8200) - 4100;
        t.t1 = t.t0 - static_cast<int32_t>(random() % 2000);
        t.t2 = t.t1 - static_cast<int32_t>(random() % 2000);
    }
    // Every fifth step is blank, every third uniform.
    const auto kind = [](int32_t s) { return s % 5 == 4 ? 0 : s % 3 == 0 ? 1 : 2; };
    const uint32_t start[2] = {0x5A5A5A5Au, 0x0F0F0F0Fu};

    Lines<kBits> expected(steps);
    HtDotWords<kBits> rule = expected.Words(start, firstDot, lineOneLast);
    int32_t index = 7;
    for (int32_t s = 0; s < steps; ++s) {
        index = (index + 4) & mask;
        const HtTriple* t = &levels[4 * static_cast<size_t>(s)];
        for (int32_t i = 0; i < 4 && kind(s) != 0; ++i) {
            const int32_t m = matrix[static_cast<size_t>(index + kernels2::kHtLanePosition[i])];
            rule.Set(i, Code<kBits>(kind(s) == 1 ? t[0] : t[i], m));
        }
        rule.EndStep();
    }
    rule.Finish(2 * steps, firstDot);

    Lines<kBits> actual(steps);
    HtDotWords<kBits> out = actual.Words(start, firstDot, lineOneLast);
    HtScreenBlock<kBits> block;
    index = 7;
    for (int32_t s = 0; s < steps; ++s) {
        const HtTriple* t = &levels[4 * static_cast<size_t>(s)];
        if (kind(s) == 0) {
            block.PutBlank();
        } else if (kind(s) == 1) {
            block.PutUniform(t[0]);
        } else {
            block.PutStep(t);
        }
        if (block.Full()) block.Flush(matrix.data(), mask, index, out);
    }
    block.Flush(matrix.data(), mask, index, out);
    out.Finish(2 * steps, firstDot);

    EXPECT_EQ(actual.bytes[0], expected.bytes[0]);
    EXPECT_EQ(actual.bytes[1], expected.bytes[1]);
    EXPECT_EQ(out.position, rule.position);
    EXPECT_EQ(out.c, rule.c);
}

TEST(HtScreenBlockTest, ScreensAndPacksAsTheDotByDotRule) {
    // Masks: a power-of-two matrix that wraps inside a block, and a mask whose index jumps.
    for (const int32_t mask : {63, 4095, 0x2B}) {
        for (const int32_t steps : {0, 1, 7, 8, 16, 127, 128, 129, 300}) {
            for (int32_t firstDot = 0; firstDot < 32; firstDot += 2) {
                ExpectBlockScreensAsTheRule<1>(firstDot, steps, mask, firstDot % 4 == 2);
                if (firstDot < 16) ExpectBlockScreensAsTheRule<2>(firstDot, steps, mask, firstDot % 4 == 0);
            }
        }
    }
}

}  // namespace
