#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <sstream>

#include "colour_table_source.h"
#include "commands.h"
#include "dither_matrix_source.h"
#include "engine/ht2_object.h"
#include "engine/le_fields.h"
#include "engine/mem.h"
#include "ink_model.h"

namespace {

constexpr const char* kSeparation =
    "grid 5\n"
    "inks 1 2 3 0 4 5 7 11\n"
    "gamma 180\n"
    "black-start 0.25   # gray below this prints with colour inks\n"
    "black-strength 0.9\n"
    "ink-limit 300      # above what any gray takes\n"
    "tone-chain 1 4 1\n"
    "tone-chain 2 5 2\n"
    "tone-chain 0 11 7 0\n";

ColourTableSource Separation() {
    ColourTableSource source;
    std::string error;
    EXPECT_TRUE(ParseColourTableSource(kSeparation, &source, &error)) << error;
    return source;
}

int Sum(const std::vector<uint8_t>& inks) {
    return std::accumulate(inks.begin(), inks.end(), 0);
}

TEST(ColourTableSourceTest, SeparationModel) {
    const ColourTableSource source = Separation();
    EXPECT_EQ(Sum(SeparateColour(source, 255, 255, 255)), 0);  // paper white
    // Pure cyan: the dark ink alone; a light cyan tint: the light ink alone.
    const std::vector<uint8_t> cyan = SeparateColour(source, 0, 255, 255);
    EXPECT_EQ(cyan[0], 255);
    EXPECT_EQ(cyan[4], 0);
    const std::vector<uint8_t> tint = SeparateColour(source, 191, 255, 255);
    EXPECT_EQ(tint[0], 0);
    EXPECT_GT(tint[4], 150);
    // A light gray prints without black ink.
    EXPECT_EQ(SeparateColour(source, 200, 200, 200)[3] + SeparateColour(source, 200, 200, 200)[6], 0);
}

// Along the gray axis, by the ink model: neutral, within the ink limit, every ink's volume (light inks
// at their share of density) and the density rising with the input, the density in step with it.
TEST(ColourTableSourceTest, GraysPrintNeutralAndDarkenSteadily) {
    const ColourTableSource source = Separation();
    double before[4] = {}, densityBefore = 0;
    for (int v = 255; v >= 0; --v) {
        SCOPED_TRACE(v);
        const std::vector<uint8_t> levels = SeparateColour(source, v, v, v);
        std::map<int32_t, double> volumes;
        double dark[4] = {}, total = 0;
        for (size_t i = 0; i < levels.size(); ++i) {
            const double volume = levels[i] / 255.0;
            volumes[source.inks[i]] = volume;
            total += volume;
            const int32_t darkInk = ink_model::DarkInkOf(source.inks[i]);
            dark[darkInk == 0 ? 3 : darkInk - 1] += volume * ink_model::RelativeDensity(source.inks[i]);
        }
        EXPECT_LE(total, source.inkLimit / 100.0 + 0.02);
        const ink_model::Density d = ink_model::PatchDensity(volumes);
        EXPECT_LE(std::max({d.red, d.green, d.blue}) - std::min({d.red, d.green, d.blue}), 0.02);
        const double density = ink_model::TotalDensity(d);
        EXPECT_NEAR(density, 1.32 * (255 - v) / 255.0, 0.02);
        EXPECT_GE(density, densityBefore - 0.005);
        for (int i = 0; i < 4; ++i) EXPECT_GE(dark[i], before[i] - 0.005) << "ink " << i;
        std::copy(dark, dark + 4, before);
        densityBefore = density;
    }
}

TEST(ColourTableSourceTest, TaggedBlock) {
    std::vector<uint8_t> block;
    std::string error;
    ASSERT_TRUE(WriteColourTableBlock(Separation(), &block, &error)) << error;
    EXPECT_EQ(block[0], 'O');
    EXPECT_EQ(block[15], '5');
    ASSERT_EQ(HtReadLe32(block.data() + 20), 5u);
    const size_t clut = HtReadLe32(block.data() + 28);
    EXPECT_EQ(std::string(block.begin() + 24, block.begin() + 28), "clut");
    EXPECT_EQ(block[clut + 4], 3);    // dimensions
    EXPECT_EQ(block[clut + 5], 8);    // channels
    EXPECT_EQ(block[clut + 7], 5);    // grid size
    EXPECT_EQ(block[clut + 13], 0);   // ink code of channel 3: black
    EXPECT_EQ(block[clut + 19], 64);  // second breakpoint of axis 1 (after the eight ink codes)
}

TEST(ColourTableSourceTest, MalformedSourcesNameTheirLine) {
    ColourTableSource source;
    std::string error;
    EXPECT_FALSE(ParseColourTableSource("inks 1 2 3 0\ngrid 99\n", &source, &error));
    EXPECT_NE(error.find("line 2"), std::string::npos);
    EXPECT_FALSE(ParseColourTableSource("inks 1 2 3 0\ntone-chain 1 1 4\n", &source, &error));  // dark first
    EXPECT_FALSE(ParseColourTableSource("inks 1 2 3 0\ntone-chain 1 5 1\n", &source, &error));  // not cyan
    EXPECT_FALSE(ParseColourTableSource("inks 1 2 3 0 6\n", &source, &error));  // an ink the model lacks
    EXPECT_FALSE(ParseColourTableSource("grid 5\n", &source, &error));
}

DitherMatrixSource Matrix(int size, double aspectX) {
    DitherMatrixSource source;
    std::string error;
    std::ostringstream text;
    text << "size " << size << " " << size << "\naspect " << aspectX
         << " 1\nsigma 1.5\nseed 7\nstart 0 0\nstart 5 3\n";
    EXPECT_TRUE(ParseDitherMatrixSource(text.str(), &source, &error)) << error;
    return source;
}

TEST(DitherMatrixSourceTest, RanksSpreadEveryLevelEvenly) {
    const int n = 32;
    const std::vector<int32_t> ranks = MakeBlueNoiseRanks(Matrix(n, 1.0));
    std::vector<int32_t> sorted = ranks;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < n * n; ++i) ASSERT_EQ(sorted[i], i);  // every rank once
    // The first eighth of the dots keeps its neighbours at least two cells away (wrapped tile).
    std::vector<std::pair<int, int>> dots;
    for (int i = 0; i < n * n; ++i) {
        if (ranks[i] < n * n / 8) dots.emplace_back(i % n, i / n);
    }
    double nearest = 1e9;
    for (size_t a = 0; a < dots.size(); ++a)
        for (size_t b = a + 1; b < dots.size(); ++b) {
            const int dx = std::min(std::abs(dots[a].first - dots[b].first),
                                    n - std::abs(dots[a].first - dots[b].first));
            const int dy = std::min(std::abs(dots[a].second - dots[b].second),
                                    n - std::abs(dots[a].second - dots[b].second));
            nearest = std::min(nearest, std::hypot(dx, dy));
        }
    EXPECT_GE(nearest, 2.0);
}

TEST(DitherMatrixSourceTest, MatrixBlock) {
    std::vector<uint8_t> block;
    std::string error;
    ASSERT_TRUE(WriteDitherMatrixBlock(Matrix(16, 1.0), &block, &error)) << error;
    const uint8_t signature[4] = {0xCF, 0xF9, 0x2E, 0x47};
    EXPECT_TRUE(std::equal(signature, signature + 4, block.begin() + 4));
    EXPECT_EQ(block[8], 3);
    EXPECT_EQ(block[9], 2);
    EXPECT_EQ(block[22], 2);
    EXPECT_EQ(HtReadLe16(block.data() + 12), 16);
    EXPECT_EQ(HtReadLe16(block.data() + 100 + 4), 5);  // eight-ink list, ink 1 column start
    const size_t offset = HtReadLe16(block.data() + 10);
    ASSERT_EQ(block.size(), offset + 2 * 256);
    // A level L sets dots where the threshold is below it: L / 4080 of the cells.
    for (int level : {0, 255, 2040, 4080}) {
        int below = 0;
        for (int i = 0; i < 256; ++i) below += HtReadLe16(block.data() + offset + 2 * i) < level;
        EXPECT_EQ(below, level * 256 / 4080) << level;
    }
    // Rows are stored straight, in the layout of the ranks (the engine pairs them on loading).
    const std::vector<int32_t> ranks = MakeBlueNoiseRanks(Matrix(16, 1.0));
    for (int i = 1; i < 256; ++i) {
        const bool lower =
            HtReadLe16(block.data() + offset + 2 * i) < HtReadLe16(block.data() + offset + 2 * (i - 1));
        ASSERT_EQ(lower, ranks[i] < ranks[i - 1]) << i;
    }
    DitherMatrixSource odd;
    EXPECT_FALSE(ParseDitherMatrixSource("size 12 16\n", &odd, &error));  // not a power of two

    // Method 2 reads the same block as its dither matrix, the eight-ink list as its plane shifts.
    MemInit();
    CmIcTable table{};
    HalftoneParam param{};
    param.mode = 1;
    param.inputKind = 9;
    param.inkSetType = 9;
    param.hRes = param.vRes = 720;
    param.outputBits = 2;
    const CmIcTable* tables[2] = {&table, nullptr};
    Ht2Object* object = nullptr;
    int32_t first = 0;
    ASSERT_EQ(Ht2New(&param, tables, &first, &object), kHtOk);
    ASSERT_EQ(Ht2ReadDitherMatrix(object, block.data(), block.size()), kHtOk);
    EXPECT_EQ(object->matrixHeader[0], 16);
    EXPECT_EQ(object->matrixHeader[3 + 2], 5);
    EXPECT_EQ(object->matrix[1], static_cast<int16_t>(HtReadLe16(block.data() + offset + 2 * 16)));
    EXPECT_EQ(Ht2Delete(object), kHtOk);
}

// The shipped tiles, built from their sources: below each threshold the even and the odd rows hold
// as many cells as each other within 1 %, so screened planes print alternate rows alike.
TEST(DitherMatrixSourceTest, ShippedTilesBalanceEvenAndOddRows) {
    for (int number : {701, 702, 703, 704}) {
        SCOPED_TRACE(number);
        std::ifstream in(std::string(A1_RESOURCE_SOURCES) + "/matrix_" + std::to_string(number) + ".txt");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        DitherMatrixSource source;
        std::vector<uint8_t> block;
        std::string error;
        ASSERT_TRUE(ParseDitherMatrixSource(text, &source, &error)) << error;
        ASSERT_TRUE(WriteDitherMatrixBlock(source, &block, &error)) << error;
        const size_t offset = HtReadLe16(block.data() + 10);
        const int columns = source.columns;
        for (int threshold : {500, 1000, 2000, 3000}) {
            int below[2] = {0, 0};
            for (int cell = 0; cell < columns * source.rows; ++cell) {
                below[(cell / columns) % 2] += HtReadLe16(block.data() + offset + 2 * cell) < threshold;
            }
            EXPECT_LE(std::abs(below[0] - below[1]), 0.01 * (below[0] + below[1]))
                << threshold << ": " << below[0] << " even against " << below[1] << " odd";
        }
    }
}

TEST(HtIdCommandTest, WritesTheMarkerBlock) {
    const std::string dir = testing::TempDir();
    { std::ofstream(dir + "/ht_id.txt") << "# first halftone resource\nmethod 1\n"; }
    std::ostringstream messages;
    ASSERT_EQ(RunRescomp({"ht-id", dir + "/ht_id.txt", dir + "/ht_id.bin"}, messages), 0) << messages.str();
    std::ifstream in(dir + "/ht_id.bin", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "OXHT-ID method1H");
    { std::ofstream(dir + "/bad.txt") << "method 7\n"; }
    EXPECT_EQ(RunRescomp({"ht-id", dir + "/bad.txt", dir + "/bad.bin"}, messages), 1);
}

}  // namespace
