// Family B's method-2 screening kernels on a hand-built band: strict signed comparison, the codes
// of two bits, the matrix walk's wrap, the band end, and the same dots from both level sources.

#include "familyB/ht2_kernels.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/shift_register.h"
#include "familyB/ht2_kernel_frame.h"

namespace {

using familyB::Ht2KernelCall;
using familyB::Ht2LevelTriple;

constexpr int32_t kColumns = 4;
constexpr int32_t kRows = 4;

// One plane of one band of `width` pixels from column 0, both lines; the matrix is 4 x 4 and each
// pixel's input value (luminance byte or 16-bit sample) is `value(line, x)`.
class Ht2ScreenBand {
public:
    Ht2ScreenBand(int32_t width, int32_t bitOffset, const std::vector<int16_t>& matrix,
                  const std::function<uint32_t(int32_t, int32_t)>& value)
        : object_(std::make_unique<familyB::Ht2Object>()),
          matrix_(matrix),
          lines_(2, std::vector<uint8_t>(16, 0)) {
        matrix_.push_back(matrix_[0]);
        matrix_.push_back(matrix_[1]);
        familyB::Ht2Object& o = *object_;
        o.dither.columns = kColumns;
        o.dither.rows = kRows;
        o.dither.matrix = matrix_.data();
        o.bandWidth = width;
        o.bitOffset = bitOffset;
        const int32_t even = width + width % 2;
        for (auto& z : zones_) z = {0, 0, 0, 1};
        zones_[2] = {0, even, even, 1};
        std::copy(zones_, zones_ + 5, o.zones);
        std::fill(std::begin(o.ratioCurve), std::end(o.ratioCurve), 2040);
        errors_.assign(static_cast<size_t>(even) + 60, 0);
        errorsB_ = errors_;
        for (int32_t x = 0; x < even; x += 2) {
            grey_.push_back(value(0, x) << 24 | value(0, x + 1) << 16 | value(1, x) << 8 | value(1, x + 1));
            samples_.push_back(value(0, x) << 16 | value(0, x + 1));
            samples_.push_back(value(1, x) << 16 | value(1, x + 1));
        }
    }

    // Runs `kernel` with the luminance words (grey) or the sample words and the given levels.
    // Every run starts from the page's generator state and an error row of `error` everywhere.
    void Run(familyB::Ht2Kernel kernel, bool samples, const void* levels, int32_t error = 0) {
        for (auto& line : lines_) std::fill(line.begin(), line.end(), 0);
        std::fill(errors_.begin(), errors_.end(), error);
        std::fill(errorsB_.begin(), errorsB_.end(), error);
        for (const auto& [x, value] : preset)
            errors_[static_cast<size_t>(x + 30)] = errorsB_[static_cast<size_t>(x + 30)] = value;
        RandomSeed(&object_->random);
        uint8_t* out[2] = {lines_[0].data(), lines_[1].data()};
        uint32_t words[2] = {0, 0};
        const Ht2KernelCall call{object_.get(),
                                 zones_,
                                 words,
                                 levels,
                                 1,
                                 0,
                                 -4,
                                 reinterpret_cast<const int32_t*>(samples ? samples_.data() : grey_.data()),
                                 out,
                                 errorsB_.data() + 30,
                                 errors_.data() + 30,
                                 {nullptr, nullptr, nullptr},
                                 0};
        kernel(call);
    }
    // The dot code of pixel x on a line.
    int32_t Dot(int32_t line, int32_t x, int32_t bits) const {
        const int32_t perByte = 8 / bits;
        const int32_t shift = 8 - bits - bits * (x % perByte);
        return (lines_[line][x / perByte] >> shift) & ((1 << bits) - 1);
    }
    // The matrix value pixel x of a line meets: block x / 2 steps the index by four, rows interleave.
    int16_t MatrixAt(int32_t line, int32_t x) const {
        const int32_t index = (4 * (x / 2)) & (kColumns * kRows - 1);
        return matrix_[index + 2 * (x % 2) + line];
    }
    const std::vector<uint8_t>& Line(int32_t line) const { return lines_[line]; }
    // The error row at column x (from -30).
    int32_t Error(int32_t x) const { return errors_[static_cast<size_t>(x + 30)]; }
    int32_t ErrorB(int32_t x) const { return errorsB_[static_cast<size_t>(x + 30)]; }
    // Error-row entries (both rows) that each run sets after filling the rows.
    std::vector<std::pair<int32_t, int32_t>> preset;

private:
    std::unique_ptr<familyB::Ht2Object> object_;
    std::vector<int16_t> matrix_;
    std::vector<std::vector<uint8_t>> lines_;
    familyB::Ht2KernelZone zones_[5];
    std::vector<uint32_t> grey_;
    std::vector<uint32_t> samples_;
    std::vector<int32_t> errors_;   // row A
    std::vector<int32_t> errorsB_;  // row B
};

// Level sources giving every input the same level (one bit) or triple (two bits).
struct Levels {
    explicit Levels(Ht2LevelTriple t) : grey1(256, t.c), grey2(768, t), wide(65536, t) {}
    std::vector<int32_t> grey1;
    std::vector<Ht2LevelTriple> grey2;
    std::vector<Ht2LevelTriple> wide;
};

struct Kernel {
    const char* name;
    familyB::Ht2Kernel kernel;
    int32_t bits;
    bool samples;
    const void* Source(const Levels& l) const {
        if (samples) return l.wide.data();
        return bits == 1 ? static_cast<const void*>(l.grey1.data())
                         : static_cast<const void*>(l.grey2.data());
    }
};
const Kernel kKernels[] = {
    {"Ht2Screen1Bit", familyB::Ht2Screen1Bit, 1, false},
    {"Ht2Screen1BitDeep", familyB::Ht2Screen1BitDeep, 1, true},
    {"Ht2Screen2Bit", familyB::Ht2Screen2Bit, 2, false},
    {"Ht2Screen2BitColour", familyB::Ht2Screen2BitColour, 2, true},
};

TEST(FamilyBHt2ScreenKernels, LevelsMeetTheMatrixStrictlyAndTheWalkWraps) {
    // Values -1, 0, 4079, 4080 and above: a level of 0 dots only the negative ones; {0, 0, 4080}
    // gives code 3 below 4080 and nothing elsewhere (one bit reads the third value too).
    const std::vector<int16_t> matrix = {-1, 0,  4079, 4080, 5000, -300, 1, 4081,
                                         0,  -1, 4080, 2,    3,    4079, 7, -7};
    struct Case {
        const char* what;
        Ht2LevelTriple levels;
        int32_t threshold;  // a dot where the matrix is below it
    };
    const Case cases[] = {{"level 0", {0, 0, 0}, 0}, {"large only", {0, 0, 4080}, 4080}};
    for (const Kernel& k : kKernels) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k.name) + ", " + c.what);
            // 24 pixels: the 16-entry matrix wraps after four blocks, twice.
            Ht2ScreenBand band(24, 0, matrix, [](int32_t, int32_t) { return 9u; });
            const Levels levels(c.levels);
            band.Run(k.kernel, k.samples, k.Source(levels));
            for (int32_t line = 0; line < 2; ++line) {
                for (int32_t x = 0; x < 24; ++x) {
                    const int32_t expected = band.MatrixAt(line, x) < c.threshold ? (1 << k.bits) - 1 : 0;
                    ASSERT_EQ(band.Dot(line, x, k.bits), expected) << line << " " << x;
                    if (x >= 8) {
                        EXPECT_EQ(band.Dot(line, x, k.bits), band.Dot(line, x - 8, k.bits));
                    }
                }
            }
        }
    }
}

TEST(FamilyBHt2ScreenKernels, BothLevelSourcesGiveTheSameDots) {
    // A ramp of inputs over a ramp of levels: triple (16 v, 8 v, 4 v); one bit reads its third value.
    std::vector<int16_t> matrix(16);
    for (int32_t i = 0; i < 16; ++i) matrix[i] = static_cast<int16_t>(i * 250);
    std::vector<int32_t> grey1(256);
    std::vector<Ht2LevelTriple> grey2(768), wide(65536);
    for (int32_t v = 0; v < 256; ++v) {
        grey1[v] = 4 * v;
        grey2[256 + v] = {16 * v, 8 * v, 4 * v};
        wide[v] = {16 * v, 8 * v, 4 * v};
    }
    auto value = [](int32_t line, int32_t x) { return static_cast<uint32_t>((37 * x + 101 * line) % 256); };
    Ht2ScreenBand band(46, 0, matrix, value);
    for (int32_t bits : {1, 2}) {
        SCOPED_TRACE(bits);
        band.Run(bits == 1 ? familyB::Ht2Screen1Bit : familyB::Ht2Screen2Bit, false,
                 bits == 1 ? static_cast<const void*>(grey1.data()) : static_cast<const void*>(grey2.data()));
        const std::vector<uint8_t> grey[2] = {band.Line(0), band.Line(1)};
        band.Run(bits == 1 ? familyB::Ht2Screen1BitDeep : familyB::Ht2Screen2BitColour, true, wide.data());
        EXPECT_EQ(band.Line(0), grey[0]);
        EXPECT_EQ(band.Line(1), grey[1]);
        EXPECT_NE(grey[0], std::vector<uint8_t>(16, 0));
    }
}

TEST(FamilyBHt2ScreenKernels, TheBandEndClearsTheDotAfterAnOddEnd) {
    // Full levels set every dot the band walks; the dot after an odd end is cleared, also when the
    // word that holds it has just been stored.
    const std::vector<int16_t> matrix(16, 100);
    const Levels full({4080, 4080, 4080});
    struct Case {
        int32_t bits;
        int32_t width;
        int32_t bitOffset;
        std::vector<uint8_t> bytes;  // of each line, from the first
    };
    const Case cases[] = {
        {1, 31, 0, {0xFF, 0xFF, 0xFF, 0xFE, 0}}, {1, 5, 0, {0xF8, 0}}, {1, 6, 0, {0xFC, 0}},
        {2, 15, 0, {0xFF, 0xFF, 0xFF, 0xFC, 0}}, {2, 3, 0, {0xFC, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, width " << c.width);
        Ht2ScreenBand band(c.width, c.bitOffset, matrix, [](int32_t, int32_t) { return 200u; });
        band.Run(c.bits == 1 ? familyB::Ht2Screen1Bit : familyB::Ht2Screen2Bit, false,
                 c.bits == 1 ? static_cast<const void*>(full.grey1.data())
                             : static_cast<const void*>(full.grey2.data()));
        for (int32_t line = 0; line < 2; ++line) {
            EXPECT_EQ(std::vector<uint8_t>(band.Line(line).begin(), band.Line(line).begin() + c.bytes.size()),
                      c.bytes);
        }
    }
}

TEST(FamilyBHt2DiffusionKernels, ThePageNoiseStartsFromTheSeed) {
    RandomState state{};
    RandomSeed(&state);
    const uint32_t first = RandomNext(&state);
    EXPECT_EQ(first, 0x234A0147u);
    // The first block's bits come from the first refill, 0x234A0147 x 17 - 1 = 0x57EA15B6.
    familyB::Ht2Noise noise(first);
    EXPECT_EQ(noise.Next(), 0x57EAu);
    EXPECT_EQ(noise.state(), 0x57EA15B6u);
    EXPECT_EQ(noise.Next(9), 0x57Eu);
    // The two-bit kernels refill by x17 - 1 in the medium pass and x9 - 1 in the small one.
    noise.Next(17);
    noise.Next(9);
    noise.Next(9);
    EXPECT_EQ(noise.state(), 0x57EA15B6u * 9u - 1u);
}

TEST(FamilyBHt2DiffusionKernels, FullBlocks) {
    const std::vector<int16_t> matrix(16, 100);
    // Four full levels set four dots and pass a quarter of the incoming error on: 400 + 400 from
    // the row gives 200 at x - 1, then 400 + 400 + 200 gives 250.
    {
        const Levels full({4080, 4080, 4080});
        Ht2ScreenBand band(8, 0, matrix, [](int32_t, int32_t) { return 255u; });
        band.Run(familyB::Ht2Diffuse1Bit1x1, false, full.grey1.data(), 400);
        EXPECT_EQ(band.Line(0)[0], 0xFF);
        EXPECT_EQ(band.Line(1)[0], 0xFF);
        EXPECT_EQ(band.Error(-1), 200);
        EXPECT_EQ(band.Error(1), 250);
    }
}

TEST(FamilyBHt2DiffusionKernels, WhiteRunsStopTheErrorAfterTheirLength) {
    // White blocks keep passing the error on for the ratio's run length, then set x - 2 and x - 1
    // to 0: the last block that passes it on (n = run - 1, x = 2 n) leaves error at x - 2, and
    // every column from its x on is 0.
    const std::vector<int16_t> matrix(16, 100);
    const Levels white({0, 0, 0});
    struct Case {
        const char* what;
        familyB::Ht2Kernel kernel;
        bool twoBits;
        int32_t run;
    };
    const Case cases[] = {
        {"one bit, H = V", familyB::Ht2Diffuse1Bit1x1, false, 5},
        {"one bit, H = 2V", familyB::Ht2Diffuse1Bit2x1, false, 7},
        {"two bits, H = V", familyB::Ht2Diffuse2Bit1x1, true, 5},
        {"two bits, H = 2V", familyB::Ht2Diffuse2Bit2x1Grey, true, 7},
        {"two bits, H = 4V", familyB::Ht2Diffuse2Bit4x1Grey, true, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ht2ScreenBand band(40, 0, matrix, [](int32_t, int32_t) { return 0u; });
        band.Run(c.kernel, false,
                 c.twoBits ? static_cast<const void*>(white.grey2.data()) : white.grey1.data(), 100);
        EXPECT_EQ(band.Line(0)[0], 0);
        const int32_t last = 2 * (c.run - 1);
        EXPECT_NE(band.Error(last - 2), 0);
        for (int32_t x = last; x < 40; ++x) EXPECT_EQ(band.Error(x), 0) << x;
        if (c.twoBits) {
            EXPECT_NE(band.ErrorB(last - 2), 0);
            EXPECT_EQ(band.ErrorB(last), 0);
        }
    }
}

TEST(FamilyBHt2DiffusionKernels, MixedKernelsScreenFirstAndBothInputPathsAgree) {
    std::vector<int16_t> matrix(16);
    for (int32_t i = 0; i < 16; ++i) matrix[i] = static_cast<int16_t>(i * 250 - 100);
    // Wide triples (8 v, 4 v, 2 v); the grey tables of the same levels: the diffusion kernels read
    // the third value, the mixed ones the first (entries 0-255) and the second (256-511).
    std::vector<Ht2LevelTriple> wide(65536);
    std::vector<int32_t> third(256), firstSecond(512);
    for (int32_t v = 0; v < 256; ++v) {
        wide[v] = {8 * v, 4 * v, 2 * v};
        third[v] = 2 * v;
        firstSecond[v] = 8 * v;
        firstSecond[256 + v] = 4 * v;
    }
    auto value = [](int32_t line, int32_t x) { return static_cast<uint32_t>((29 * x + 83 * line) % 256); };
    Ht2ScreenBand band(62, 0, matrix, value);
    struct Pair {
        const char* what;
        familyB::Ht2Kernel grey;
        familyB::Ht2Kernel deep;
        const void* greyLevels;
    };
    // The two-bit grey tables hold the band's triples in their middle set.
    std::vector<Ht2LevelTriple> bandTriples(768);
    std::copy(wide.begin(), wide.begin() + 256, bandTriples.begin() + 256);
    const Pair pairs[] = {
        {"diffusion", familyB::Ht2Diffuse1Bit1x1, familyB::Ht2Diffuse1Bit1x1Deep, third.data()},
        {"mixed", familyB::Ht2Mixed1Bit1x1, familyB::Ht2Mixed1Bit1x1Deep, firstSecond.data()},
        {"diffusion at H = 2V", familyB::Ht2Diffuse1Bit2x1, familyB::Ht2Diffuse1Bit2x1Deep, third.data()},
        {"mixed at H = 2V", familyB::Ht2Mixed1Bit2x1, familyB::Ht2Mixed1Bit2x1Deep, firstSecond.data()},
        {"two bits", familyB::Ht2Diffuse2Bit1x1, familyB::Ht2Diffuse2Bit1x1Deep, bandTriples.data()},
        {"two bits at H = 2V", familyB::Ht2Diffuse2Bit2x1Grey, familyB::Ht2Diffuse2Bit2x1Colour,
         bandTriples.data()},
        {"two bits at H = 4V", familyB::Ht2Diffuse2Bit4x1Grey, familyB::Ht2Diffuse2Bit4x1Colour,
         bandTriples.data()},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.what);
        band.Run(p.grey, false, p.greyLevels, 50);
        const std::vector<uint8_t> grey[2] = {band.Line(0), band.Line(1)};
        band.Run(p.deep, true, wide.data(), 50);
        EXPECT_EQ(band.Line(0), grey[0]);
        EXPECT_EQ(band.Line(1), grey[1]);
    }
    // With no diffusion level the mixed kernel's dots are the screen's: where the matrix is below
    // the screen level.
    std::vector<int32_t> screenOnly(512, 0);
    for (int32_t v = 0; v < 256; ++v) screenOnly[256 + v] = 4 * v;
    band.Run(familyB::Ht2Mixed1Bit1x1, false, screenOnly.data());
    for (int32_t line = 0; line < 2; ++line) {
        for (int32_t x = 0; x < 62; ++x) {
            const int32_t expected =
                band.MatrixAt(line, x) < 4 * static_cast<int32_t>(value(line, x)) ? 1 : 0;
            ASSERT_EQ(band.Dot(line, x, 1), expected) << line << " " << x;
        }
    }
}

TEST(FamilyBHt2DiffusionKernels, ALevelSumOf576AtHalfHeight) {
    const std::vector<int16_t> matrix(16, 100);
    // A level sum of 576 with much incoming error: one dot in the mixed kernel's single-dot case,
    // two or more decided pixel by pixel in the diffusion kernel's few-dots case.
    const Levels light({144, 144, 144});
    std::vector<int32_t> mixed(512, 0);
    std::fill(mixed.begin(), mixed.begin() + 256, 144);
    Ht2ScreenBand band(2, 0, matrix, [](int32_t, int32_t) { return 3u; });
    auto blockDots = [&] {
        int32_t n = 0;
        for (int32_t line = 0; line < 2; ++line) n += band.Dot(line, 0, 1) + band.Dot(line, 1, 1);
        return n;
    };
    band.Run(familyB::Ht2Mixed1Bit2x1, false, mixed.data(), 4000);
    EXPECT_EQ(blockDots(), 1);
    band.Run(familyB::Ht2Diffuse1Bit2x1, false, light.grey1.data(), 4000);
    EXPECT_GE(blockDots(), 2);
}

TEST(FamilyBHt2DiffusionKernels, TheLightestDotsReachTheirFarthestColumnsAndNoFurther) {
    // One cell at column 0 whose first amounts sum to 64 and which meets much error: its small dot
    // spreads the error to columns -17 and 18 at H = 4V (-11 and 16 at H = 2V); the entries just
    // beyond keep their canaries.
    const std::vector<int16_t> matrix(16, 100);
    struct Case {
        familyB::Ht2Kernel kernel;
        int32_t left;
        int32_t right;
    };
    for (const Case c :
         {Case{familyB::Ht2Diffuse2Bit4x1Grey, -17, 18}, Case{familyB::Ht2Diffuse2Bit2x1Grey, -11, 16}}) {
        SCOPED_TRACE(c.left);
        std::vector<Ht2LevelTriple> levels(768, Ht2LevelTriple{16, 0, 0});
        Ht2ScreenBand band(2, 0, matrix, [](int32_t, int32_t) { return 1u; });
        band.preset = {{0, 2500}, {1, 2500}, {c.left - 1, 7777}, {c.right + 1, 7777}};
        band.Run(c.kernel, false, levels.data());
        EXPECT_NE(band.Error(c.left), 0);
        EXPECT_NE(band.Error(c.right), 0);
        EXPECT_EQ(band.Error(c.left - 1), 7777);
        EXPECT_EQ(band.Error(c.right + 1), 7777);
        EXPECT_EQ(band.ErrorB(c.left - 1), 7777);
        EXPECT_EQ(band.ErrorB(c.right + 1), 7777);
    }
}

TEST(FamilyBHt2DiffusionKernels, TwoBitPassesCountTheScreenedDots) {
    // Every pixel screens to code 3; pass 2 (row B) runs on the second values. Dense enough to go
    // pixel by pixel (four seconds of 300), it counts the four code-3 pixels as dots and hands on
    // negative error; light (four of 50), it subtracts nothing and passes a quarter of 200 on.
    const std::vector<int16_t> matrix(16, 100);
    struct Case {
        int32_t second;
        bool negative;
    };
    for (const Case c : {Case{300, true}, Case{50, false}}) {
        SCOPED_TRACE(c.second);
        std::vector<Ht2LevelTriple> levels(768, Ht2LevelTriple{0, c.second, 4080});
        Ht2ScreenBand band(4, 0, matrix, [](int32_t, int32_t) { return 7u; });
        band.Run(familyB::Ht2Diffuse2Bit1x1, false, levels.data());
        EXPECT_EQ(band.Line(0)[0], 0xFF);
        EXPECT_EQ(band.Line(1)[0], 0xFF);
        if (c.negative) {
            EXPECT_LT(band.ErrorB(-1), 0);
        } else {
            EXPECT_EQ(band.ErrorB(-1), 50);
        }
        EXPECT_EQ(band.Error(-1), 0);
    }
}

}  // namespace
