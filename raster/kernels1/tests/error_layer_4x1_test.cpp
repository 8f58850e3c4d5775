// The H = 4V diffusion layer one step at a time: its routing tables, the bands a block sum picks,
// the history rule of its thresholds, and how a run of empty blocks drops the error.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <string>
#include <vector>

#include "error_layer_4x1.h"

namespace kernels1_test {
namespace {

using namespace kernels1;

constexpr int32_t kX = 40;
constexpr int32_t kRowLength = 96;
constexpr int32_t kError = 1 << 20;

int32_t Threshold(int32_t sum) {
    return 100 + (sum >> 6);
}

// A layer over its own error row, with the curve entry i = 100 + i and its steps at kX.
class Layer {
public:
    explicit Layer(bool smallDots = false) : row_(kRowLength, 0), layer_(row_.data(), smallDots) {
        for (int32_t i = 0; i < 256; ++i) curve_[i] = 100 + i;
    }
    uint32_t Step(const int32_t a[4], uint32_t random, uint32_t occupied = 0, int32_t x = kX) {
        return layer_.Step(x, a, occupied, random, curve_);
    }
    uint32_t Marks(uint32_t dots, uint32_t occupied) const { return layer_.Marks(dots, occupied); }
    Ht1WideCarry& carry() { return layer_.carry(); }
    int32_t& E(int32_t offset, int32_t x = kX) { return row_[static_cast<size_t>(x + offset)]; }
    int64_t Total() {
        int64_t total = 0;
        for (int32_t v : row_) total += v;
        const Ht1WideCarry& c = carry();
        return total + c.c + c.q + c.x + c.p + c.y;
    }
    std::vector<int64_t> State() {
        std::vector<int64_t> out(row_.begin(), row_.end());
        const Ht1WideCarry& c = carry();
        out.insert(out.end(), {c.c, c.q, c.x, c.p, c.y});
        return out;
    }

private:
    std::vector<int32_t> row_;
    int32_t curve_[256];
    Ht1ErrorLayer4x1 layer_;
};

void Amounts(int32_t sum, int32_t a[4]) {
    a[0] = a[1] = a[2] = sum / 4;
    a[3] = sum - 3 * (sum / 4);
}

// Fed one error at a time, every routing hands on the whole error: each residual of every dense
// band, and the single dot of every band but the last, which hands on 63/64.
TEST(WideLayerRoutes, EveryTableHandsOnTheWholeError) {
    for (int32_t band = 0; band < kHt1SingleBands; ++band) {
        const Ht1SingleRoute& r = kHt1SingleRoutes[band];
        int64_t sum = Ht1ShareOf(r.left1, kError) + Ht1ShareOf(r.carry, kError) + Ht1ShareOf(r.x, kError) +
                      2 * Ht1ShareOf(r.pq, kError) + Ht1ShareOf(r.y, kError);
        for (const Ht1Share& s : r.row) sum += Ht1ShareOf(s, kError);
        EXPECT_EQ(sum, band == kHt1SingleBands - 1 ? kError / 64 * 63 : kError) << "single band " << band;
    }
    for (int32_t band = 0; band <= kHt1DenseBands; ++band) {
        for (int32_t k = 0; k < 4; ++k) {
            int64_t sum = 0;
            for (const auto& to : kHt1DenseRoutes[band].to) sum += Ht1ShareOf(to[k], kError);
            EXPECT_EQ(sum, kError) << "dense band " << band << " e" << k;
            // A residual goes only to the inputs of the positions after its own.
            for (int32_t i = kToI1; i <= kToI3 && i < k; ++i) {
                EXPECT_EQ(Ht1ShareOf(kHt1DenseRoutes[band].to[i][k], kError), 0) << band << " e" << k;
            }
        }
    }
}

// Through a whole step: an error of 2^20 fed in through any input comes out whole, less 4080 a dot
// and the 1/64 the last single-dot band keeps back.
TEST(WideLayer, EveryBandPassesTheErrorOn) {
    const std::vector<int32_t> sums = {0,    1,    64,   65,   128,   129,   192,   193,  256,  257,
                                       320,  321,  448,  449,  640,   641,   1472,  1473, 1792, 1793,
                                       2880, 2881, 5440, 5441, 11520, 11521, 16319, 16320};
    enum Input { kE0, kE1, kC, kQ, kXIn, kPIn, kYIn };
    for (int32_t sum : sums) {
        for (uint32_t random : {0x12u, 0x10u, 0x3Fu}) {
            for (int32_t input = kE0; input <= kYIn; ++input) {
                for (int32_t error : {kError, -kError}) {
                    Layer layer;
                    Ht1WideCarry& c = layer.carry();
                    int32_t* target[] = {&layer.E(0), &layer.E(1), &c.c, &c.q, &c.x, &c.p, &c.y};
                    *target[input] = error;
                    const int64_t before = layer.Total();
                    const int64_t consumed = layer.E(0) + layer.E(1);
                    int32_t a[4];
                    Amounts(sum, a);
                    const int64_t incoming = c.c + c.q + layer.E(0) + layer.E(1);
                    const uint32_t dots = layer.Step(a, random);
                    int64_t expected = before + sum - int64_t{4080} * std::popcount(dots);
                    if (sum > 448 && sum <= 640 && dots != 0) expected -= (incoming + sum - 4080) / 64;
                    EXPECT_NEAR(static_cast<double>(layer.Total() - consumed), static_cast<double>(expected),
                                40)
                        << "sum " << sum << " random " << random << " input " << input << " error " << error;
                }
            }
        }
    }
}

// Each edge n is the last sum of one routing: n - 1 and n give nearly the same outcome, n and n + 1
// a different one.
TEST(WideLayer, RoutingChangesExactlyAtTheBandEdges) {
    auto outcome = [](int32_t sum) {
        Layer layer;
        layer.E(0) = kError;
        int32_t a[4];
        Amounts(sum, a);
        const uint32_t dots = layer.Step(a, 0x12u);
        std::vector<int64_t> out = layer.State();
        out.push_back(int64_t{4080} * dots);
        return out;
    };
    auto distance = [](const std::vector<int64_t>& a, const std::vector<int64_t>& b) {
        int64_t d = 0;
        for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
        return d;
    };
    for (int32_t n : {64, 128, 192, 256, 320, 448, 640, 1472, 1792, 2880, 5440, 11520, 16319}) {
        EXPECT_LE(distance(outcome(n - 1), outcome(n)), 4) << "edge " << n;
        EXPECT_GT(distance(outcome(n), outcome(n + 1)), 1000) << "edge " << n;
    }
}

// Whether position k's threshold is raised by a dot in history bit b: earlier positions are brought
// to 0 and position k to one over the plain threshold.
bool Raised(int32_t sum, int32_t k, int32_t bit) {
    Layer layer;
    layer.carry().history = 1u << bit;
    const int32_t th = Threshold(sum);
    const int32_t small = std::min(200, sum / 8);
    int32_t a[4] = {small, small, small, small};
    if (k == 3) {
        a[3] = th + 1;
        a[0] = sum - 2 * small - a[3];
    } else {
        a[3] = sum - 3 * small;
    }
    layer.E(0) = k == 0 ? th + 1 - a[0] : -a[0];
    layer.E(1) = k == 1 ? th + 1 - a[1] : k > 1 ? -a[1] : 0;
    layer.carry().q = k == 2 ? th + 1 - a[2] : k > 2 ? -a[2] : 0;
    return (layer.Step(a, 0x10u) & (1u << k)) == 0;
}

// Over 5440 and up to 11520 a dot at the same place in one of the two previous dense steps raises a
// threshold; in every other dense band any dot under the position's mask does.
TEST(WideLayer, HistoryMasksByBand) {
    const struct {
        int32_t sum;
        uint32_t masks[4];
    } cases[] = {
        {641, {0x1F, 0x3F, 0x4F, 0xCF}},   {5440, {0x1F, 0x3F, 0x4F, 0xCF}},
        {5441, {0x11, 0x22, 0x44, 0x88}},  {11520, {0x11, 0x22, 0x44, 0x88}},
        {11521, {0x1F, 0x3F, 0x4F, 0xCF}}, {16316, {0x1F, 0x3F, 0x4F, 0xCF}},
    };
    for (const auto& c : cases) {
        for (int32_t k = 0; k < 4; ++k) {
            uint32_t mask = 0;
            for (int32_t bit = 0; bit < 12; ++bit) {
                if (Raised(c.sum, k, bit)) mask |= 1u << bit;
            }
            EXPECT_EQ(mask, c.masks[k]) << "sum " << c.sum << " P" << k;
        }
    }
}

// The history keeps the dots of the last two dense steps; single-dot, full and empty steps leave it.
TEST(WideLayer, HistoryKeepsTwoDenseSteps) {
    Layer layer;
    layer.carry().history = 0x35;
    layer.E(0) = kError;
    const int32_t dense[4] = {1000, 1000, 1000, 1000};
    EXPECT_EQ(layer.Step(dense, 0x12u), 0xFu);
    EXPECT_EQ(layer.carry().history, 0x5Fu);
    const int32_t light[4] = {50, 50, 50, 50};
    const int32_t full[4] = {4080, 4080, 4080, 4080};
    const int32_t none[4] = {};
    layer.Step(light, 0x12u, 0, kX + 2);
    layer.Step(full, 0x12u, 0, kX + 4);
    layer.Step(none, 0x12u, 0, kX + 6);
    EXPECT_EQ(layer.carry().history, 0x5Fu);
}

// In the last band a dot at P2 with random bit 1 set gives 3/8 of P2's residual to P3 and to R[x-1];
// otherwise P3 takes 1/2 and R[x-1] 1/4. By hand for four amounts of 3000 (plain threshold 287):
// e0 = -1080, i1 = 3000 - 540: e1 = -1620, i2 = 3000 - 270 - 405: e2 = -1755; 3/8 of it is
// -439 - 220 = -659, 1/2 -878, 1/4 -439. With P2 held under its threshold by q = -3000 it keeps
// its input 0 - 270 - 405 = -675 as e2: -338 and -169 whatever the bit.
TEST(WideLayer, LastBandRoutesP2ByItsDotAndRandomBitOne) {
    const struct {
        int32_t q;
        uint32_t random;
        uint32_t dots;
        int32_t left1;
    } cases[] = {
        {0, 0x12u, 0xF, -659}, {0, 0x10u, 0xF, -439}, {-3000, 0x12u, 0xB, -169}, {-3000, 0x10u, 0xB, -169}};
    for (const auto& c : cases) {
        Layer layer;
        layer.carry().q = c.q;
        const int32_t a[4] = {3000, 3000, 3000, 3000};
        EXPECT_EQ(layer.Step(a, c.random), c.dots) << "q " << c.q << " random " << c.random;
        EXPECT_EQ(layer.E(-1), c.left1) << "q " << c.q << " random " << c.random;
    }
}

// Twelve empty steps after ink pass the error on; the thirteenth writes 0 to R[x-2] and R[x-1] and
// clears the carries. A step with the least ink starts the count again.
TEST(WideLayer, ARunOfEmptyStepsDropsTheErrorAtTheThirteenth) {
    Layer layer;
    const int32_t none[4] = {};
    const int32_t faint[4] = {0, 0, 1, 0};
    int32_t x = 6;
    for (int32_t round = 0; round < 2; ++round) {
        for (int32_t i = 0; i < kRowLength; ++i) layer.E(i, 0) = 1000;
        for (int32_t step = 0; step < 12; ++step, x += 2) {
            layer.Step(none, 0x12u, 0, x);
            EXPECT_NE(layer.E(-2, x), 0) << "pass " << step;
        }
        layer.Step(none, 0x12u, 0, x);
        EXPECT_EQ(layer.E(-2, x), 0);
        EXPECT_EQ(layer.E(-1, x), 0);
        EXPECT_EQ(layer.carry().c, 0);
        EXPECT_EQ(layer.carry().x, 0);
        EXPECT_EQ(layer.carry().y, 0);
        EXPECT_EQ(layer.carry().p, 0);
        EXPECT_EQ(layer.carry().q, 0);
        x += 2;
        layer.Step(faint, 0x12u, 0, x);
        x += 2;
    }
}

// A larger dot at P1: the small layer's single-dot block takes 4080 off once, the medium layer's
// does not; a single dot and a full block mark whatever a position holds, a dense block counts the
// larger dot without marking it.
TEST(WideLayer, LargerDotsCountOnceAndAreMarkedOnlyOutsideDenseBlocks) {
    const struct {
        bool smallDots;
        int32_t sum;
        int32_t counted;
        uint32_t marks;
    } cases[] = {
        {true, 400, 1, 0xF},
        {false, 400, 0, 0xF},
        {true, 2000, 0, 0xD},
        {false, 16320, 0, 0xF},
    };
    for (const auto& c : cases) {
        Layer layer(c.smallDots);
        layer.E(0) = kError;
        const int64_t before = layer.Total();
        int32_t a[4];
        Amounts(c.sum, a);
        const uint32_t dots = layer.Step(a, 0x12u, 0x2u);
        const int64_t expected = before + c.sum - int64_t{4080} * (std::popcount(dots) + c.counted);
        EXPECT_NEAR(static_cast<double>(layer.Total() - kError), static_cast<double>(expected), 40)
            << "small " << c.smallDots << " sum " << c.sum;
        EXPECT_EQ(layer.Marks(0xF, 0x2u), c.marks) << "small " << c.smallDots << " sum " << c.sum;
    }
}

}  // namespace
}  // namespace kernels1_test
