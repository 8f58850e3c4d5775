// Dot counting: the masks of partial bytes, the counts of each counter and their reports.

#include "dots/count_dot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace front_test {
namespace {

std::string ReportOf(CountDotCL& counter) {
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    counter.Report(stream);
    std::fclose(stream);
    std::string report(text, size);
    std::free(text);
    return report;
}

TEST(CountDotTest, MasksOfPartialBytes) {
    struct Case {
        int width, offset, bits;
        int bytes;
        uint8_t first, last;
    };
    const Case cases[] = {
        {10, 0, 1, 2, 0xFF, 0xC0},                            // the second byte counts only its top 2 bits
        {8, 3, 1, 2, 0x1F, 0xE0},  {4, 0, 1, 1, 0xF0, 0xF0},  // one byte, counted once under 0xF0
        {3, 2, 1, 1, 0x38, 0x38},                             // one byte: both ends at once
        {16, 0, 1, 2, 0xFF, 0xFF}, {5, 1, 2, 2, 0x3F, 0xF0},  // 12 bits of 2-bit dots
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "+" << c.offset << " x" << c.bits);
        const DotLineMasks m = MakeDotLineMasks(c.width, c.offset, c.bits);
        EXPECT_EQ(m.bytes, c.bytes);
        EXPECT_EQ(m.first, c.first);
        EXPECT_EQ(m.last, c.last);
    }
}

// Long lines are counted in words: every counter must give the counts of a pixel-by-pixel reading, with
// the ends of each plane cut at the bit offset and the width.
TEST(CountDotTest, LongLinesCountEveryPixelOfTheLineOnly) {
    struct Case {
        int width, offset;
    };
    const Case cases[] = {{1, 0},   {9, 7},    {64, 0},   {71, 1},  {72, 0},
                          {137, 3}, {2000, 5}, {2001, 2}, {2881, 0}};
    std::mt19937 rng(11);
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.width << "+" << k.offset);
        // Output type 1: four channels; stride with spare bytes that hold dots which must not count.
        const size_t stride = static_cast<size_t>(2 * (k.width + k.offset)) / 8 + 11;
        std::vector<uint8_t> line(4 * stride);
        for (uint8_t& byte : line) byte = static_cast<uint8_t>(rng());
        auto pixel = [&](int c, int x, int bits) {
            const int at = bits * (k.offset + x);
            return (line[c * stride + at / 8] >> (8 - bits - at % 8)) & ((1 << bits) - 1);
        };

        CountDotCL plain(1, stride, k.width, k.offset);
        CountDot4pCL parity(1, stride, k.width, k.offset, 0);
        VarCountDotCL sizes(1, stride, k.width, k.offset);
        for (int repeat = 0; repeat < 2; ++repeat) {  // an even and an odd line
            plain.CountLine(line.data());
            parity.CountLine(line.data());
            sizes.CountLine(line.data());
        }
        for (int c = 0; c < 4; ++c) {
            int64_t dots = 0, evenColumns = 0, levels[4] = {};
            for (int x = 0; x < k.width; ++x) {
                dots += pixel(c, x, 1);
                if ((k.offset + x) % 2 == 0) evenColumns += pixel(c, x, 1);
                ++levels[pixel(c, x, 2)];
            }
            EXPECT_EQ(plain.count(c), 2 * dots);
            EXPECT_EQ(parity.count(c), 2 * dots);
            EXPECT_EQ(parity.parity(c, CountDot4pCL::kEvenLineEvenColumn), evenColumns);
            EXPECT_EQ(parity.parity(c, CountDot4pCL::kEvenLineOddColumn), dots - evenColumns);
            EXPECT_EQ(parity.parity(c, CountDot4pCL::kOddLineEvenColumn), evenColumns);
            EXPECT_EQ(parity.parity(c, CountDot4pCL::kOddLineOddColumn), dots - evenColumns);
            if (k.offset > 3) continue;  // a 2-bit first byte holds at most three pixels of offset
            EXPECT_EQ(sizes.small(c), 2 * levels[1]);
            EXPECT_EQ(sizes.mid(c), 2 * levels[2]);
            EXPECT_EQ(sizes.large(c), 2 * levels[3]);
        }
    }
}

TEST(CountDotTest, PlainCountAndReport) {
    // Output type 2: three channels C, M, Y; 10 dots at a stride of 2.
    CountDotCL counter(2, 2, 10, 0);
    const uint8_t line[6] = {0xFF, 0xFF, 0x0F, 0x00, 0x80, 0x40};
    counter.CountLine(line);
    counter.CountLine(line);
    EXPECT_EQ(counter.count(0), 20);  // 8 + 2 per line
    EXPECT_EQ(counter.count(1), 8);
    EXPECT_EQ(counter.count(2), 4);
    EXPECT_EQ(counter.total(), 20);
    EXPECT_EQ(ReportOf(counter),
              "               /255      %\n"
              "C :        20,255.00,100.00\n"
              "M :         8,102.00, 40.00\n"
              "Y :         4, 51.00, 20.00\n"
              "Total:                   160.00%\n");
    counter.Reset();
    EXPECT_EQ(counter.count(0), 0);
    // Nothing counted: the coverage is 0, not a division by zero.
    EXPECT_NE(ReportOf(counter).find("C :         0,  0.00,  0.00\n"), std::string::npos);

    CountDotCL mono(0, 1, 4, 0);
    const uint8_t dots = 0xFF;
    mono.CountLine(&dots);
    EXPECT_EQ(mono.count(0), 4);
    EXPECT_EQ(ReportOf(mono), "               /255      %\nK :         4,255.00,100.00\n");
}

TEST(CountDotTest, VariableDots) {
    VarCountDotCL counter(0, 1, 4, 0);
    const uint8_t byte = 0xE4;  // 3, 2, 1, 0
    counter.CountLine(&byte);
    EXPECT_EQ(counter.large(0), 1);
    EXPECT_EQ(counter.mid(0), 1);
    EXPECT_EQ(counter.small(0), 1);
    EXPECT_EQ(ReportOf(counter),
              "         Big   /255      %|      Mid   /255      %|    Small   /255      %\n"
              "K :        1, 63.75, 25.00|        1, 63.75, 25.00|        1, 63.75, 25.00|\n");

    VarCCountDotCL weighted(1, 1, 4, 0, 0.25, 0.5);
    const uint8_t planes[4] = {0xE4, 0xFF, 0x00, 0x00};
    weighted.CountLine(planes);
    const std::string report = ReportOf(weighted);
    EXPECT_NE(report.find("               /255      %  Mid = 0.50  Small = 0.25\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("C :        2, 111.6, 43.75\n"), std::string::npos) << report;  // 1 + 0.5 + 0.25
    EXPECT_NE(report.find("M :        4, 255.0,100.00\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Total:              143.75%\n"), std::string::npos) << report;
}

TEST(CountDotTest, FourBitCodes) {
    B4K7CountDotCL counter(0, 1, 2, 0);
    const uint8_t byte = 0xF4;  // codes 15, 4
    counter.CountLine(&byte);
    EXPECT_EQ(counter.codeCount(0, B4K7CountDotCL::kB02), 1);
    EXPECT_EQ(counter.codeCount(0, B4K7CountDotCL::kS01), 1);
    EXPECT_EQ(counter.codeCount(0, B4K7CountDotCL::kM01), 0);
    EXPECT_EQ(ReportOf(counter),
              "       B02   /255      %|     B01   /255      %|      M02   /255      %\n"
              "       M01   /255      %|     S02   /255      %|      S01   /255      %\n"
              "K         1, 127.5, 50.00|       0,   0.0,  0.00|       0,   0.0,  0.00|\n"
              "         0,   0.0,  0.00|       0,   0.0,  0.00|       1, 127.5, 50.00|\n");
    EXPECT_THROW(B4K7CountDotCL(0, 1, 2, 1), int);
}

TEST(CountDotTest, ParityCountsAndTotalLine) {
    // Two channels of 8 dots; the parity sum selects odd lines, odd columns (bit 0).
    CountDot4pCL counter(1, 1, 8, 0, 16 + 1);
    const uint8_t even[4] = {0xF0, 0x80, 0x00, 0x00};
    const uint8_t odd[4] = {0x0F, 0x00, 0x00, 0x00};
    counter.CountLine(even);
    counter.CountLine(odd);
    EXPECT_EQ(counter.parity(0, CountDot4pCL::kEvenLineEvenColumn), 2);
    EXPECT_EQ(counter.parity(0, CountDot4pCL::kEvenLineOddColumn), 2);
    EXPECT_EQ(counter.parity(0, CountDot4pCL::kOddLineEvenColumn), 2);
    EXPECT_EQ(counter.parity(0, CountDot4pCL::kOddLineOddColumn), 2);
    const std::string report = ReportOf(counter);
    EXPECT_EQ(report.substr(0, report.find('\n') + 1),
              "C:       8  127.5/255, 50.0% (     2      2      2      2) (     2  12.5%)\n");
    EXPECT_NE(report.find("M:       1   15.9/255,  6.2% (     1      0      0      0) (     0   0.0%)\n"),
              std::string::npos)
        << report;
    // The total line ends its line like every other.
    EXPECT_EQ(report.substr(report.rfind("Total:")), "Total:                 56.2%\n");
}

}  // namespace
}  // namespace front_test
