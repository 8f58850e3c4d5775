// One diffusion layer, one step at a time: where its error goes, which regime a block sum picks, the
// history masks and noise of its decisions, and how a run of empty blocks drops the error.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "kernels1/ht1_error_layer_1x2.h"
#include "kernels1/ht1_error_layers.h"

namespace kernels1_test {
namespace {

using namespace kernels1;

// kEqualFour, kWideFour: the four-ink forms of the equal-resolution and the H = 2V two-bit layer;
// kTall: the V = 2H layer.
enum class Kind { kEqual, kEqualFour, kWideOneBit, kWideTwoBit, kWideFour, kTall };

std::string Name(Kind kind) {
    switch (kind) {
        case Kind::kEqual:
            return "equal";
        case Kind::kEqualFour:
            return "equal four-ink";
        case Kind::kWideOneBit:
            return "wide one-bit";
        case Kind::kWideFour:
            return "wide four-ink";
        case Kind::kTall:
            return "tall";
        default:
            return "wide two-bit";
    }
}

constexpr int32_t kX = 40;  // the step's first column
constexpr int32_t kRowLength = 96;

// Curve entry i = 100 + i, so a threshold also shows which entry the block sum read.
int32_t Threshold(int32_t sum) {
    return 100 + (sum >> 6);
}

// A layer of one of the three kernels over its own error row, with a curve and a step at kX.
class Layer {
public:
    explicit Layer(Kind kind, bool smallDots = false) : row_(kRowLength, 0) {
        for (int32_t i = 0; i < 256; ++i) curve_[i] = 100 + i;
        int32_t* row = row_.data();
        switch (kind) {
            case Kind::kEqual:
                layer_.emplace<Ht1ErrorLayer1x1>(row, smallDots);
                break;
            case Kind::kEqualFour:
                layer_.emplace<Ht1ErrorLayer1x1Ink4>(row, smallDots);
                break;
            case Kind::kWideOneBit:
                layer_.emplace<Ht1ErrorLayer2x1<575>>(row, smallDots);
                break;
            case Kind::kWideTwoBit:
                layer_.emplace<Ht1ErrorLayer2x1<576>>(row, smallDots);
                break;
            case Kind::kWideFour:
                layer_.emplace<Ht1ErrorLayer2x1<576, true>>(row, smallDots);
                break;
            case Kind::kTall:
                layer_.emplace<Ht1ErrorLayer1x2>(row, smallDots);
                break;
        }
    }

    uint32_t Step(const int32_t a[4], uint32_t random, uint32_t occupied = 0, int32_t x = kX) {
        return std::visit([&](auto& l) { return l.Step(x, a, occupied, random, curve_); }, layer_);
    }
    // The positions of the last step's dots that take the layer's code.
    uint32_t Marks(uint32_t dots, uint32_t occupied) {
        return std::visit([&](auto& l) { return l.Marks(dots, occupied); }, layer_);
    }
    Ht1ErrorCarry& carry() {
        return std::visit([](auto& l) -> Ht1ErrorCarry& { return l.carry(); }, layer_);
    }
    int32_t& E(int32_t offset, int32_t x = kX) { return row_[static_cast<size_t>(x + offset)]; }
    const std::vector<int32_t>& row() const { return row_; }

    // Everything the layer holds: the row and the five carried values.
    int64_t Total() {
        int64_t total = 0;
        for (int32_t v : row_) total += v;
        const Ht1ErrorCarry& c = carry();
        return total + c.pendingA + c.pendingH + c.pendingG + c.carryE + c.carryF;
    }

private:
    std::vector<int32_t> row_;
    int32_t curve_[256];
    std::variant<Ht1ErrorLayer1x1, Ht1ErrorLayer1x1Ink4, Ht1ErrorLayer2x1<575>, Ht1ErrorLayer2x1<576>,
                 Ht1ErrorLayer2x1<576, true>, Ht1ErrorLayer1x2>
        layer_{std::in_place_type<Ht1ErrorLayer1x1>, nullptr, false};
};

// Four amounts with the given sum, the last one taking the remainder.
void Amounts(int32_t sum, int32_t a[4]) {
    a[0] = a[1] = a[2] = sum / 4;
    a[3] = sum - 3 * (sum / 4);
}

// An error of 2^20 (either sign), fed in through any of the step's inputs, comes out whole: what
// the step writes to its row and carries on adds up to what came in plus the block's amounts, less
// 4080 for each dot placed or counted, up to the rounding of the shifts.
TEST(ErrorLayer, EveryRegimePassesTheWholeErrorOn) {
    const struct {
        Kind kind;
        std::vector<int32_t> sums;
    } regimes[] = {
        {Kind::kEqual, {0,   1,    64,   65,   128,  129,  384,   385,   576,   577,  768,
                        769, 1536, 1537, 3392, 3393, 6529, 10240, 10241, 16319, 16320}},
        {Kind::kEqualFour, {0,   1,    64,   65,   128,  129,  384,   385,   576,   577,  768,
                            769, 1536, 1537, 3392, 3393, 6529, 10240, 10241, 16319, 16320}},
        {Kind::kWideOneBit, {0,    1,    64,   65,   128,  129,  320,  321,   575,   576,   832,  833,
                             1600, 1601, 2560, 2561, 3072, 3073, 6529, 11520, 11521, 16319, 16320}},
        {Kind::kWideTwoBit, {1, 64, 65, 128, 129, 320, 321, 576, 577, 832, 833, 2561, 3073, 16320}},
        {Kind::kWideFour, {0,    1,    64,   65,   128,  129,  320,  321,   576,   577,   832,  833,
                           1600, 1601, 2560, 2561, 3072, 3073, 6529, 11520, 11521, 16319, 16320}},
        {Kind::kTall, {0,    1,    128,  129,  384,  385,  832,   833,   1280,  1281,
                       2048, 2049, 2688, 2689, 6528, 6529, 11520, 11521, 16319, 16320}},
    };
    enum Input { kE0, kE1, kCarryE, kCarryF, kPendingA, kPendingH, kPendingG };
    for (const auto& regime : regimes) {
        for (int32_t sum : regime.sums) {
            for (uint32_t random : {0x12u, 0x10u, 0x3Fu}) {  // dot at P2, P0, P3; bit 1 set, clear, set
                for (int32_t input = kE0; input <= kPendingG; ++input) {
                    for (int32_t error : {1 << 20, -(1 << 20)}) {
                        Layer layer(regime.kind);
                        Ht1ErrorCarry& c = layer.carry();
                        int32_t* target[] = {&layer.E(0), &layer.E(1), &c.carryE,  &c.carryF,
                                             &c.pendingA, &c.pendingH, &c.pendingG};
                        *target[input] = error;
                        const int64_t before = layer.Total();
                        const int64_t consumed = layer.E(0) + layer.E(1);  // read here, refilled a step later
                        int32_t a[4];
                        Amounts(sum, a);
                        const uint32_t dots = layer.Step(a, random);
                        const int64_t expected = before + sum - int64_t{4080} * std::popcount(dots);
                        EXPECT_NEAR(static_cast<double>(layer.Total() - consumed),
                                    static_cast<double>(expected), 40)
                            << Name(regime.kind) << " sum " << sum << " random " << random << " input "
                            << input << " error " << error;
                    }
                }
            }
        }
    }
}

// A position already holding a larger dot: the light blocks take 4080 off the block value once (the
// small layer always, the medium layer from 385 on in the equal-resolution kernel and in the
// per-dot light regime of the two-bit wide kernel, where it only decides whether the block passes
// its error on); the per-dot regimes count the position as a dot. The error stays whole.
TEST(ErrorLayer, OccupiedPositionsCountOnceAgainstTheBlock) {
    const struct {
        Kind kind;
        bool smallDots;
        int32_t sum;
        int32_t counted[2];  // 4080s taken beyond the dots returned, with error coming in +, -
    } cases[] = {
        {Kind::kEqual, true, 200, {1, 1}},
        {Kind::kEqual, false, 200, {0, 0}},
        {Kind::kEqual, false, 384, {0, 0}},
        {Kind::kEqual, false, 385, {1, 1}},
        {Kind::kEqual, true, 500, {1, 1}},
        {Kind::kEqual, false, 2000, {0, 0}},
        {Kind::kEqualFour, true, 200, {1, 1}},
        {Kind::kEqualFour, false, 200, {0, 0}},
        {Kind::kEqualFour, false, 385, {1, 1}},
        {Kind::kEqualFour, false, 2000, {0, 0}},
        {Kind::kWideTwoBit, true, 300, {1, 1}},
        {Kind::kWideTwoBit, false, 300, {0, 0}},
        {Kind::kWideTwoBit, false, 700, {0, 1}},
        {Kind::kWideTwoBit, true, 4000, {0, 0}},
        {Kind::kWideFour, true, 300, {1, 1}},
        {Kind::kWideFour, false, 300, {0, 0}},
        {Kind::kWideFour, false, 700, {0, 1}},
        {Kind::kWideFour, true, 700, {0, 1}},
        // Only the medium layer takes 4080 off, from 385 to 1280.
        {Kind::kTall, true, 200, {0, 0}},
        {Kind::kTall, false, 384, {0, 0}},
        {Kind::kTall, false, 385, {1, 1}},
        {Kind::kTall, true, 500, {0, 0}},
        {Kind::kTall, false, 1280, {0, 1}},
        {Kind::kTall, true, 1280, {0, 0}},
        {Kind::kTall, false, 2000, {0, 0}},
    };
    for (const auto& c : cases) {
        for (int32_t sign = 0; sign < 2; ++sign) {
            const int32_t error = sign == 0 ? 1 << 20 : -(1 << 20);
            Layer layer(c.kind, c.smallDots);
            layer.E(0) = error;
            const int64_t before = layer.Total();
            int32_t a[4];
            Amounts(c.sum, a);
            const uint32_t dots = layer.Step(a, 0x12u, 0x2u);  // P1 occupied
            const int64_t expected = before + c.sum - int64_t{4080} * (std::popcount(dots) + c.counted[sign]);
            EXPECT_NEAR(static_cast<double>(layer.Total() - error), static_cast<double>(expected), 40)
                << Name(c.kind) << " small " << c.smallDots << " sum " << c.sum << " error " << error;
        }
    }
}

// An occupied position in the per-dot light blocks of the wide kernels (577-832, and 576 for one
// bit) gets no decision of its own: the threshold alone decides whether the layer returns it. The
// denser blocks count it as a dot. P1 is occupied with a value of 0 or 500 against a threshold of
// 110 (115 for 1000); P0's value is 0 and P2 takes a carry of 5000, so the light block passes.
TEST(ErrorLayer, OccupiedPositionIsDecidedByTheThresholdInTheWideLightBlocks) {
    const struct {
        Kind kind;
        int32_t sum;
        int32_t p1Value;
        bool p1Returned;
    } cases[] = {
        {Kind::kWideOneBit, 700, 0, false}, {Kind::kWideOneBit, 700, 500, true},
        {Kind::kWideTwoBit, 700, 0, false}, {Kind::kWideTwoBit, 700, 500, true},
        {Kind::kWideTwoBit, 1000, 0, true}, {Kind::kEqual, 1000, 0, true},
        {Kind::kEqualFour, 1000, 0, true},
    };
    for (const auto& c : cases) {
        for (bool smallDots : {false, true}) {
            Layer layer(c.kind, smallDots);
            int32_t a[4];
            Amounts(c.sum, a);
            layer.E(0) = -a[0];
            layer.E(1) = c.p1Value - a[1];
            layer.carry().carryE = 5000;
            const uint32_t dots = layer.Step(a, 0x10u, 0x2u);  // no jitter, P1 occupied
            EXPECT_EQ((dots & 0x2u) != 0, c.p1Returned)
                << Name(c.kind) << " small " << smallDots << " sum " << c.sum << " P1 " << c.p1Value;
            EXPECT_NE(dots & 0x4u, 0u) << Name(c.kind) << " sum " << c.sum;
        }
    }
}

// Middle blocks: when P2 gets its dot, bit 1 of the random word gives 3/8 of P2's value to P3 and
// 3/8 to R[x-1]; otherwise P3 takes 1/2 and R[x-1] 1/4. Worked by hand for four amounts of 700 on
// a threshold of 143: u0 = 700 - 4080 = -3380, u1 = 700 - 1690 = -990, u2 = c + 700 - 845 - 248
// with carry E c. c = 3000: u2 = 2607, a dot, -1473; 3/8 of it -554, 1/2 -737, 1/4 -369, so
// u3 = 700 + share - 124 - 423. R[x-1] = R[x-1]'s share - 423, pending A = (u3 >> 2) - 185.
// c = 0: u2 = -393 and no dot, so the share is 1/2 (-197) and 1/4 (-99) whatever the random bit.
TEST(ErrorLayer, RandomBitOneRoutesTheMiddleBlocksShareOfP2) {
    const struct {
        int32_t carryE;
        uint32_t random;  // 0x12: bit 1 set, bit 2 clear; 0x14: the other way round
        uint32_t dots;
        int32_t e1, pendingA;
    } cases[] = {
        {3000, 0x12u, 0x5u, -977, -286},
        {3000, 0x14u, 0x5u, -792, -331},
        {0, 0x12u, 0x1u, -522, -61},
        {0, 0x14u, 0x1u, -522, -61},
    };
    for (Kind kind : {Kind::kEqual, Kind::kEqualFour, Kind::kWideOneBit, Kind::kWideTwoBit}) {
        for (const auto& c : cases) {
            Layer layer(kind);
            layer.carry().carryE = c.carryE;
            const int32_t a[4] = {700, 700, 700, 700};
            const std::string where =
                Name(kind) + " carry " + std::to_string(c.carryE) + " random " + std::to_string(c.random);
            EXPECT_EQ(layer.Step(a, c.random), c.dots) << where;
            EXPECT_EQ(layer.E(-1), c.e1) << where;
            EXPECT_EQ(layer.carry().pendingA, c.pendingA) << where;
        }
    }
}

// What a block of sum n leaves in the row and carries, with 2^20 of error coming in.
std::vector<int64_t> Outcome(Kind kind, int32_t sum, uint32_t random) {
    Layer layer(kind);
    layer.E(0) = 1 << 20;
    int32_t a[4] = {sum / 4, sum / 4, sum / 4, 0};
    a[3] = sum - a[0] - a[1] - a[2];
    const uint32_t dots = layer.Step(a, random);
    std::vector<int64_t> out(layer.row().begin(), layer.row().end());
    const Ht1ErrorCarry& c = layer.carry();
    out.insert(out.end(), {c.pendingA, c.pendingH, c.pendingG, c.carryE, c.carryF, int64_t{4080} * dots});
    return out;
}

int64_t Distance(const std::vector<int64_t>& a, const std::vector<int64_t>& b) {
    int64_t d = 0;
    for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

// Equal resolutions, a single dot in a block of 385-768: a sixteenth of the remaining error goes to
// R[x+6] when the block sum is at most 576 or the dot lies at P0; otherwise it joins what R[x-2]
// receives at the next step. By hand: sum 576 leaves -3504 (f = -876, q = -219), sum 700 leaves
// -3380 (f = -845, q = -212).
TEST(ErrorLayer, MiddleSingleDotSendsItsForwardShareByDotPosition) {
    const struct {
        int32_t sum;
        uint32_t random;  // dot position in bits 0-1
        int32_t e6, pendingA;
    } cases[] = {
        {576, 0x1u, -219, -876}, {700, 0x0u, -212, -845}, {700, 0x1u, 0, -1057},
        {700, 0x2u, 0, -1057},   {700, 0x3u, 0, -1057},
    };
    for (const auto& c : cases) {
        for (Kind kind : {Kind::kEqual, Kind::kEqualFour}) {
            Layer layer(kind);
            int32_t a[4];
            Amounts(c.sum, a);
            const std::string where =
                Name(kind) + " sum " + std::to_string(c.sum) + " random " + std::to_string(c.random);
            EXPECT_EQ(layer.Step(a, c.random), 1u << c.random) << where;
            EXPECT_EQ(layer.E(6), c.e6) << where;
            EXPECT_EQ(layer.carry().pendingA, c.pendingA) << where;
        }
    }
}

// A single dot in a light block (1-384) sends its error nearer the lighter the block is. The
// four-ink layer reaches one band farther when the dot fell at P0. With 2^20 coming in at R[x] and
// a dot at the random position, reach 0 writes R[x-9], reach 1 R[x-7] but not R[x-9], reach 2
// neither (it carries a sixteenth into the next step's P2 instead).
TEST(ErrorLayer, LightSingleDotReachesByBlockSumAndFourInkDotPosition) {
    const struct {
        Kind kind;
        int32_t sum;
        uint32_t random;  // dot position in bits 0-1
        int32_t reach;
    } cases[] = {
        {Kind::kEqual, 64, 0x0u, 0},      {Kind::kEqual, 100, 0x0u, 1},     {Kind::kEqual, 300, 0x0u, 2},
        {Kind::kEqual, 100, 0x2u, 1},     {Kind::kEqual, 300, 0x3u, 2},     {Kind::kEqualFour, 64, 0x0u, 0},
        {Kind::kEqualFour, 64, 0x1u, 0},  {Kind::kEqualFour, 100, 0x0u, 0}, {Kind::kEqualFour, 100, 0x2u, 1},
        {Kind::kEqualFour, 300, 0x0u, 1}, {Kind::kEqualFour, 300, 0x3u, 2},
    };
    for (const auto& c : cases) {
        Layer layer(c.kind);
        layer.E(0) = 1 << 20;
        int32_t a[4];
        Amounts(c.sum, a);
        const std::string where =
            Name(c.kind) + " sum " + std::to_string(c.sum) + " d " + std::to_string(c.random);
        ASSERT_EQ(layer.Step(a, c.random), 1u << c.random) << where;
        EXPECT_EQ(layer.E(-9) != 0, c.reach == 0) << where;
        EXPECT_EQ(layer.E(-7) != 0, c.reach <= 1) << where;
        EXPECT_EQ(layer.carry().carryE != 0, c.reach == 2) << where;
    }
}

// Each edge n is the last sum of one distribution: n - 1 and n give nearly the same outcome, n and
// n + 1 a different one, n + 1 and n + 2 nearly the same again.
TEST(ErrorLayer, DistributionsChangeExactlyAtTheRegimeEdges) {
    const struct {
        Kind kind;
        uint32_t random;
        std::vector<int32_t> edges;
    } cases[] = {
        {Kind::kEqual, 0x12u, {64, 128, 384, 576, 768, 1536, 3392, 16319}},
        {Kind::kWideOneBit, 0x12u, {64, 128, 320, 575, 832, 2560, 3072, 16319}},
        {Kind::kWideTwoBit, 0x12u, {64, 128, 320, 576, 832, 2560, 3072, 16319}},
        {Kind::kEqual, 0x10u, {64, 128, 384, 768}},  // a dot at P0 spreads as one at P2
        {Kind::kEqualFour, 0x12u, {64, 128, 384, 576, 768, 1536, 3392, 16319}},
        {Kind::kEqualFour, 0x10u, {128, 384, 768}},  // a dot at P0: sums 1-128 spread alike
        {Kind::kWideFour, 0x12u, {64, 128, 320, 576, 832, 2560, 3072, 16319}},
        {Kind::kWideFour, 0x10u, {128, 320, 576}},  // a dot at P0: sums 1-128 spread alike
        {Kind::kTall, 0x12u, {128, 384, 832, 1280, 2048, 6528, 11520, 16319}},
        {Kind::kTall, 0x10u, {384, 832}},  // a dot at P0 spreads alike from 1 to 832
    };
    for (const auto& c : cases) {
        for (int32_t n : c.edges) {
            const auto below = Outcome(c.kind, n - 1, c.random);
            const auto last = Outcome(c.kind, n, c.random);
            const auto first = Outcome(c.kind, n + 1, c.random);
            const auto above = Outcome(c.kind, n + 2, c.random);
            const std::string where = Name(c.kind) + " edge " + std::to_string(n);
            EXPECT_LE(Distance(below, last), 4) << where;
            EXPECT_GT(Distance(last, first), 1000) << where;
            EXPECT_LE(Distance(first, above), 4) << where;
        }
    }
}

// Whether the threshold of position k is raised by a dot in history bit b: every earlier position's
// value is brought to 0 and position k's to the threshold plus one, so it gets its dot only when
// the threshold stays.
bool Raised(Kind kind, int32_t sum, int32_t k, int32_t bit) {
    Layer layer(kind);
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
    // Random 0x10: no jitter, a boost of 704; the four-ink layer takes 0x14 (a boost of 832), since
    // its middle blocks raise a threshold only when random bit 1 or 2 is set.
    // The V = 2H layer takes 0x1C: random bits 2 and 3 open its gates, bits 0 and 1 add nothing.
    const uint32_t random = kind == Kind::kEqualFour || kind == Kind::kWideFour ? 0x14u
                            : kind == Kind::kTall                               ? 0x1Cu
                                                                                : 0x10u;
    layer.E(0) = k == 0 ? th + 1 - a[0] : -a[0];
    layer.E(1) = k == 1 ? th + 1 - a[1] : k > 1 ? -a[1] : 0;
    layer.carry().carryE = k == 2 ? th + 1 - a[2] : k > 2 ? -a[2] : 0;
    return (layer.Step(a, random) & (1u << k)) == 0;
}

uint32_t ProbedMask(Kind kind, int32_t sum, int32_t k) {
    uint32_t mask = 0;
    for (int32_t bit = 0; bit < 24; ++bit) {
        if (Raised(kind, sum, k, bit)) mask |= 1u << bit;
    }
    return mask;
}

// The history masks of P0..P3 on both sides of every edge where they change.
TEST(ErrorLayer, HistoryMasksFollowTheBlockSum) {
    const struct {
        Kind kind;
        int32_t sum;
        uint32_t masks[4];
    } cases[] = {
        {Kind::kEqual, 769, {0x333, 0x222, 0x444, 0x888}},
        {Kind::kEqual, 1536, {0x333, 0x222, 0x444, 0x888}},
        {Kind::kEqual, 1537, {0x111, 0x222, 0x444, 0x888}},
        {Kind::kEqual, 3392, {0x111, 0x222, 0x444, 0x888}},
        {Kind::kEqual, 3393, {0x111, 0x22, 0x44, 0x88}},
        {Kind::kEqual, 6528, {0x111, 0x22, 0x44, 0x88}},
        {Kind::kEqual, 6529, {0x11, 0x22, 0x44, 0x88}},
        {Kind::kEqual, 10240, {0x11, 0x22, 0x44, 0x88}},
        {Kind::kEqual, 10241, {0x111, 0x22, 0x44, 0x88}},
        {Kind::kEqual, 16319, {0x111, 0x22, 0x44, 0x88}},
        {Kind::kEqualFour, 769, {0x33333, 0x222, 0x444, 0x88888}},
        {Kind::kEqualFour, 1536, {0x33333, 0x222, 0x444, 0x88888}},
        {Kind::kEqualFour, 1537, {0x111, 0x222, 0x444, 0x888}},
        {Kind::kEqualFour, 3393, {0x111, 0x22, 0x44, 0x88}},
        {Kind::kEqualFour, 6528, {0x111, 0x22, 0x44, 0x88}},
        {Kind::kEqualFour, 6529, {0x11, 0x22, 0x44, 0x88}},
        {Kind::kEqualFour, 10240, {0x11, 0x22, 0x44, 0x88}},
        {Kind::kEqualFour, 10241, {0x111, 0x22, 0x44, 0x88}},
        {Kind::kWideOneBit, 576, {0x333, 0x222, 0x444, 0x888}},
        {Kind::kWideOneBit, 832, {0x333, 0x222, 0x444, 0x888}},
        {Kind::kWideOneBit, 833, {0x33333, 0x222, 0x444, 0x88888}},
        {Kind::kWideOneBit, 1600, {0x33333, 0x222, 0x444, 0x88888}},
        {Kind::kWideOneBit, 1601, {0x333, 0x222, 0x444, 0x888}},
        {Kind::kWideOneBit, 2560, {0x333, 0x222, 0x444, 0x888}},
        {Kind::kWideOneBit, 2561, {0x111, 0x222, 0x444, 0x888}},
        {Kind::kWideOneBit, 3072, {0x111, 0x222, 0x444, 0x888}},
        {Kind::kWideOneBit, 3073, {0x111, 0x22, 0x44, 0x88}},
        {Kind::kWideOneBit, 6528, {0x111, 0x22, 0x44, 0x88}},
        {Kind::kWideOneBit, 6529, {0x11, 0x22, 0x44, 0x88}},
        {Kind::kWideOneBit, 11520, {0x11, 0x22, 0x44, 0x88}},
        {Kind::kWideOneBit, 11521, {0x111, 0x22, 0x44, 0x88}},
        {Kind::kWideTwoBit, 577, {0x333, 0x222, 0x444, 0x888}},
        {Kind::kWideTwoBit, 833, {0x33333, 0x222, 0x444, 0x88888}},
        {Kind::kWideTwoBit, 10241, {0x11, 0x22, 0x44, 0x88}},
        {Kind::kWideFour, 577, {0x11111, 0x22222, 0x44444, 0x88888}},
        {Kind::kWideFour, 832, {0x11111, 0x22222, 0x44444, 0x88888}},
        {Kind::kWideFour, 833, {0x33333, 0x222, 0x444, 0x88888}},
        {Kind::kWideFour, 1600, {0x33333, 0x222, 0x444, 0x88888}},
        {Kind::kWideFour, 1601, {0x333, 0x222, 0x444, 0x888}},
        {Kind::kWideFour, 2561, {0x111, 0x222, 0x444, 0x888}},
        {Kind::kWideFour, 3073, {0x111, 0x22, 0x44, 0x88}},
        {Kind::kWideFour, 6529, {0x11, 0x22, 0x44, 0x88}},
        {Kind::kWideFour, 11520, {0x11, 0x22, 0x44, 0x88}},
        {Kind::kWideFour, 11521, {0x111, 0x22, 0x44, 0x88}},
        {Kind::kTall, 833, {0x111, 0x222, 0x444, 0x888}},
        {Kind::kTall, 1281, {0x111, 0x222, 0x444, 0x888}},
        {Kind::kTall, 2049, {0x111, 0x222, 0x444, 0x888}},
        {Kind::kTall, 2688, {0x111, 0x222, 0x444, 0x888}},
        {Kind::kTall, 2689, {0x11, 0x22, 0x44, 0x88}},
        {Kind::kTall, 6529, {0x11, 0x22, 0x44, 0x88}},
        {Kind::kTall, 11521, {0x11, 0x22, 0x44, 0x88}},
    };
    for (const auto& c : cases) {
        for (int32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(ProbedMask(c.kind, c.sum, k), c.masks[k])
                << Name(c.kind) << " sum " << c.sum << " P" << k << std::hex << " got 0x";
        }
    }
}

// The four-ink layers' middle blocks (769-3392 at equal resolutions, 577-3072 at H = 2V) and the
// V = 2H layer's blocks up to 2048 raise a threshold by the history only when random bit 1 or 2 is
// set; the V = 2H layer's blocks of 2049-2688 only when bit 2 or 3 is. Denser blocks and every block
// of the eight-ink layers always do.
TEST(ErrorLayer, MiddleBlocksRaiseTheirThresholdsOnRandomBits) {
    const struct {
        Kind kind;
        int32_t sum;
        uint32_t random;
        bool raised;
    } cases[] = {
        {Kind::kEqualFour, 1000, 0x10u, false}, {Kind::kEqualFour, 1000, 0x12u, true},
        {Kind::kEqualFour, 1000, 0x14u, true},  {Kind::kEqualFour, 3000, 0x18u, false},
        {Kind::kEqualFour, 3000, 0x16u, true},  {Kind::kEqualFour, 4000, 0x10u, true},
        {Kind::kEqual, 1000, 0x10u, true},      {Kind::kEqual, 3000, 0x18u, true},
        {Kind::kWideFour, 700, 0x10u, false},   {Kind::kWideFour, 700, 0x14u, true},
        {Kind::kWideFour, 3072, 0x18u, false},  {Kind::kWideFour, 3072, 0x12u, true},
        {Kind::kWideFour, 3076, 0x10u, true},   {Kind::kWideTwoBit, 700, 0x10u, true},
        {Kind::kTall, 1000, 0x18u, false},      {Kind::kTall, 1000, 0x14u, true},
        {Kind::kTall, 2048, 0x10u, false},      {Kind::kTall, 2048, 0x12u, true},
        {Kind::kTall, 2688, 0x12u, false},      {Kind::kTall, 2688, 0x14u, true},
        {Kind::kTall, 2688, 0x18u, true},       {Kind::kTall, 2692, 0x10u, true},
        {Kind::kTall, 8000, 0x10u, true},
    };
    for (const auto& c : cases) {
        Layer layer(c.kind);
        layer.carry().history = 0x1;
        const int32_t a[4] = {c.sum / 4, c.sum / 4, c.sum / 4, c.sum / 4};
        layer.E(0) = Threshold(c.sum) + 1 - a[0];  // P0 passes the plain threshold by one
        EXPECT_EQ((layer.Step(a, c.random) & 1u) == 0, c.raised)
            << Name(c.kind) << " sum " << c.sum << " random " << c.random;
    }
}

// Each per-dot block shifts its four dot flags into the history; single-dot and empty blocks leave it.
TEST(ErrorLayer, HistoryKeepsOneNibbleForEachPerDotBlock) {
    for (Kind kind : {Kind::kEqual, Kind::kEqualFour, Kind::kWideOneBit, Kind::kWideTwoBit, Kind::kWideFour,
                      Kind::kTall}) {
        Layer layer(kind);
        const int32_t dense[4] = {1000, 1000, 1000, 1000};
        const int32_t light[4] = {50, 50, 50, 50};
        const int32_t none[4] = {0, 0, 0, 0};
        layer.carry().history = 0x5;
        layer.E(0) = 1 << 20;  // every position gets its dot
        EXPECT_EQ(layer.Step(dense, 0x12u), 0xFu);
        EXPECT_EQ(layer.carry().history, 0x5Fu) << Name(kind);
        layer.Step(light, 0x12u, 0, kX + 2);
        layer.Step(none, 0x12u, 0, kX + 4);
        EXPECT_EQ(layer.carry().history, 0x5Fu) << Name(kind);
    }
}

// The per-dot light blocks of the wide kernels also pass error four columns back.
TEST(ErrorLayer, WideLightBlocksReachFourColumnsBack) {
    for (Kind kind : {Kind::kWideOneBit, Kind::kWideTwoBit}) {
        Layer layer(kind);
        layer.E(0) = 1 << 20;
        const int32_t a[4] = {175, 175, 175, 175};
        layer.Step(a, 0x12u);
        EXPECT_GT(layer.E(-4), 0) << Name(kind);
        EXPECT_EQ(layer.E(-3), 0) << Name(kind);
    }
}

// From a layer step's random bits r: the light-block test adds (r & 15) x 4 to the threshold, and a
// dot in the history raises a decision by (r & 31) x 32 + 192.
TEST(ErrorLayer, JitterAndBoostComeFromTheLowBitsOfTheRandomWord) {
    const struct {
        uint32_t random;
        int32_t jitter, boost;
    } cases[] = {{0x00, 0, 192}, {0x01, 4, 224},   {0x0F, 60, 672},
                 {0x10, 0, 704}, {0x1F, 60, 1184}, {0xF3, 12, 800}};
    for (Kind kind : {Kind::kEqual, Kind::kEqualFour, Kind::kWideOneBit, Kind::kWideTwoBit, Kind::kWideFour,
                      Kind::kTall}) {
        for (const auto& c : cases) {
            for (int32_t over : {0, 1}) {
                const std::string where = Name(kind) + " random " + std::to_string(c.random);
                // A light block of 200: one dot when its value passes the threshold and the jitter.
                Layer light(kind);
                light.E(0) = Threshold(200) + c.jitter + over - 200;
                const int32_t a[4] = {50, 50, 50, 50};
                EXPECT_EQ(light.Step(a, c.random) != 0, over == 1) << where;
                // A dense block after a dot at P0: P0's threshold is raised by the boost.
                Layer dense(kind);
                dense.carry().history = 0x1;
                const int32_t d[4] = {1000, 1000, 1000, 1000};
                dense.E(0) = Threshold(4000) + c.boost + over - 1000;
                EXPECT_EQ(dense.Step(d, c.random) & 1u, static_cast<uint32_t>(over)) << where;
            }
        }
    }
}

// Empty blocks pass the incoming error on; after five (equal resolutions), seven (H = 2V) or four
// (V = 2H) in a row, the next one writes 0 to R[x-2] and R[x-1] and drops the pending values and carries. A
// block with ink, even the least a block can hold, starts the count again.
TEST(ErrorLayer, ARunOfEmptyBlocksDropsTheError) {
    const struct {
        Kind kind;
        int32_t passes;
    } cases[] = {{Kind::kEqual, 5},      {Kind::kEqualFour, 5}, {Kind::kWideOneBit, 7},
                 {Kind::kWideTwoBit, 7}, {Kind::kWideFour, 7},  {Kind::kTall, 4}};
    const int32_t none[4] = {0, 0, 0, 0};
    const int32_t ink[4] = {300, 300, 300, 300};
    const int32_t faint[4] = {0, 0, 1, 0};
    for (const auto& c : cases) {
        Layer layer(c.kind);
        int32_t x = 2;
        for (int32_t round = 0; round < 3; ++round) {
            for (int32_t i = 0; i < kRowLength; ++i) layer.E(i, 0) = 1000;
            for (int32_t step = 0; step < c.passes; ++step, x += 2) {
                layer.Step(none, 0x12u, 0, x);
                EXPECT_NE(layer.E(-1, x), 0) << Name(c.kind) << " pass " << step;
            }
            layer.Step(none, 0x12u, 0, x);
            const Ht1ErrorCarry& carry = layer.carry();
            EXPECT_EQ(layer.E(-2, x), 0) << Name(c.kind);
            EXPECT_EQ(layer.E(-1, x), 0) << Name(c.kind);
            EXPECT_EQ(carry.pendingA, 0);
            EXPECT_EQ(carry.pendingH, 0);
            EXPECT_EQ(carry.pendingG, 0);
            EXPECT_EQ(carry.carryE, 0);
            EXPECT_EQ(carry.carryF, 0);
            x += 2;
            layer.Step(round == 0 ? ink : faint, 0x12u, 0, x);
            x += 2;
        }
    }
}

// The H = 2V layers of the eight-ink kernels test a block of 576-832 (577-832 for two bits) with
// the jitter and decide its dots against the threshold plus the jitter; the four-ink two-bit layer
// does neither. The block of amounts 700, 0, 0, 0 reads th = 110; random 0x1F gives a jitter of 60,
// 0x10 none. o = E0 + E1 + 700 and u0 = E0 + 700.
TEST(ErrorLayer, WideMiddleBlocksOfTheEightInkLayersAddTheJitter) {
    const struct {
        Kind kind;
        uint32_t random;
        int32_t e0, e1;
        uint32_t dots;
    } cases[] = {
        {Kind::kWideOneBit, 0x1Fu, -530, 0, 0},  // o = 170 = th + jitter: the block takes no dot
        {Kind::kWideOneBit, 0x1Fu, -530, 1, 0},  // o = 171 passes; u0 = 170 is not above th + jitter
        {Kind::kWideOneBit, 0x1Fu, -529, 0, 1},  // o = u0 = 171
        {Kind::kWideOneBit, 0x10u, -589, 0, 1},  // o = u0 = 111 above th without jitter
        {Kind::kWideTwoBit, 0x1Fu, -530, 1, 0},
        {Kind::kWideTwoBit, 0x1Fu, -529, 0, 1},
        {Kind::kWideFour, 0x1Fu, -589, 0, 1},  // no jitter: 111 > 110
    };
    for (const auto& c : cases) {
        Layer layer(c.kind);
        const int32_t a[4] = {700, 0, 0, 0};
        layer.E(0) = c.e0;
        layer.E(1) = c.e1;
        EXPECT_EQ(layer.Step(a, c.random), c.dots) << Name(c.kind) << " E0 " << c.e0 << " E1 " << c.e1;
    }
}

// The V = 2H layer's blocks of 833-1280 raise the threshold of P0 by a further 1920 when random
// bit 0 is set, and that of P1 when bit 1 is, on top of the boost (768 for 0x12, 800 for 0x13, 896
// for 0x16). P0's value lies `over` above the plain threshold; P0 and P1 have a dot in the history.
TEST(ErrorLayer, TallMiddleLightBlocksRaiseP0AndP1Further) {
    const struct {
        uint32_t random;
        int32_t over;
        bool dot;
    } cases[] = {
        {0x12u, 769, true}, {0x12u, 768, false}, {0x13u, 801, false}, {0x13u, 2721, true}, {0x16u, 897, true},
    };
    for (const auto& c : cases) {
        Layer layer(Kind::kTall);
        layer.carry().history = 0x3;
        const int32_t a[4] = {250, 250, 250, 250};
        layer.E(0) = Threshold(1000) + c.over - a[0];
        EXPECT_EQ((layer.Step(a, c.random) & 1u) != 0, c.dot) << "random " << c.random << " over " << c.over;
    }
    // P1: P0 (u0 = 250) stays below its raised threshold and hands (250 >> 3) + (250 >> 2) = 93 on,
    // so u1 = E(1) + 250 + 93. Bit 1 of 0x12 raises P1 by 768 + 1920, that of 0x16 by 896 + 1920.
    const struct {
        uint32_t random;
        int32_t over;
        bool dot;
    } p1Cases[] = {{0x12u, 769, false}, {0x12u, 2688, false}, {0x12u, 2689, true}, {0x16u, 2817, true}};
    for (const auto& c : p1Cases) {
        Layer layer(Kind::kTall);
        layer.carry().history = 0x3;
        const int32_t a[4] = {250, 250, 250, 250};
        layer.E(1) = Threshold(1000) + c.over - 343;
        EXPECT_EQ((layer.Step(a, c.random) & 3u), c.dot ? 2u : 0u) << "P1 random " << c.random << " over " << c.over;
    }
}

// A single dot of the H = 2V layers reaches by the block sum: 1-64 from R[x-11] to R[x+16], 65-128
// to R[x+12], 129-320 from R[x-7], 321 up from R[x-5]. The four-ink layer's dot at P0 reaches one
// band farther.
TEST(ErrorLayer, WideSingleDotReachesByBlockSumAndFourInkDotPosition) {
    const struct {
        Kind kind;
        int32_t sum;
        uint32_t random;
        int32_t reach;
    } cases[] = {
        {Kind::kWideFour, 64, 0x1u, 0},    {Kind::kWideFour, 64, 0x0u, 0},
        {Kind::kWideFour, 100, 0x2u, 1},   {Kind::kWideFour, 100, 0x0u, 0},
        {Kind::kWideFour, 300, 0x3u, 2},   {Kind::kWideFour, 300, 0x0u, 1},
        {Kind::kWideFour, 500, 0x1u, 3},   {Kind::kWideFour, 500, 0x0u, 2},
        {Kind::kWideTwoBit, 100, 0x0u, 1}, {Kind::kWideTwoBit, 500, 0x0u, 3},
        {Kind::kWideOneBit, 300, 0x0u, 2},
    };
    for (const auto& c : cases) {
        Layer layer(c.kind);
        layer.E(0) = 1 << 20;
        int32_t a[4];
        Amounts(c.sum, a);
        const std::string where =
            Name(c.kind) + " sum " + std::to_string(c.sum) + " d " + std::to_string(c.random);
        ASSERT_EQ(layer.Step(a, c.random), 1u << c.random) << where;
        EXPECT_EQ(layer.E(16) != 0, c.reach == 0) << where;
        EXPECT_EQ(layer.E(-11) != 0, c.reach <= 1) << where;
        EXPECT_EQ(layer.E(-7) != 0, c.reach <= 2) << where;
        EXPECT_EQ(layer.E(-5) != 0, true) << where;
    }
}

// Which of a step's dots take the layer's code where P1 holds a larger dot: the V = 2H layer marks
// every dot up to 1280 and in a full block (a small dot on a medium one makes a large one) and
// counts the larger dot without marking it from 1281 on; the other layers never mark over it.
TEST(ErrorLayer, DotsOverALargerDotTakeTheCodeOnlyWhereTheLayerMarksOver) {
    const struct {
        Kind kind;
        int32_t sum;
        uint32_t marks;
    } cases[] = {
        {Kind::kTall, 200, 0xF},       {Kind::kTall, 1280, 0xF},    {Kind::kTall, 1281, 0xD},
        {Kind::kTall, 16320, 0xF},     {Kind::kWideFour, 200, 0xD}, {Kind::kWideFour, 700, 0xD},
        {Kind::kWideFour, 16320, 0xD}, {Kind::kEqual, 200, 0xD},
    };
    for (const auto& c : cases) {
        Layer layer(c.kind, true);
        int32_t a[4];
        Amounts(c.sum, a);
        layer.Step(a, 0x12u, 0x2u);
        EXPECT_EQ(layer.Marks(0xF, 0x2u), c.marks) << Name(c.kind) << " sum " << c.sum;
    }
}

}  // namespace
}  // namespace kernels1_test
