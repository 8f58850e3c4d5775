// Calibration curves applied by the plug-in: the header checks and bounds, the levels and their
// ordered dither, and the ink mapping by id.

#include <gtest/gtest.h>

#include <vector>

#include "familyD/front/calib_table.h"
#include "plugin/result_codes.h"

namespace familyD {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kChartInks[8] = {1, 2, 3, 0, 4, 5, 7, 11};

// A calibration file of `channels` curves, every entry `value` unless `curve` says otherwise.
struct CalibFile {
    uint32_t channels = 8;
    std::vector<uint32_t> inks{kChartInks, kChartInks + 8};
    uint32_t formatWord = 400, entries = 256, twelve = 12;
    int64_t sizeWord = -1;  // -1: the file's size
    uint16_t value = 0;
    uint32_t tableStart = 508;  // the first curve's offset
    uint32_t trailing = 0;      // bytes after the last curve, which the size word does not cover

    Bytes Build() const {
        Bytes file(tableStart + 512 * static_cast<size_t>(channels), 0);
        file.resize(file.size() + trailing, 0xA5);
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        put32(0, sizeWord < 0 ? static_cast<uint32_t>(file.size() - trailing) : static_cast<uint32_t>(sizeWord));
        put32(8, formatWord);
        put32(16, entries);
        put32(20, twelve);
        put32(24, channels);
        for (uint32_t c = 0; c < channels && c < 16; ++c) {
            const uint32_t offset = tableStart + 512 * c;
            put32(32 + 8 * c, offset);
            put32(36 + 8 * c, c < inks.size() ? inks[c] : 99);
            for (uint32_t e = 0; e < 256; ++e) {
                file[offset + 2 * e] = static_cast<uint8_t>(value);
                file[offset + 2 * e + 1] = static_cast<uint8_t>(value >> 8);
            }
        }
        return file;
    }
};

int Load(CalibTable& table, const Bytes& file) {
    return table.Load(file.data(), file.size());
}

// A line of `pixels` pixels with `sample` in every channel (channels 4 to 7 complemented).
Bytes Line(int pixels, uint8_t amount) {
    Bytes line(8 * static_cast<size_t>(pixels));
    for (size_t i = 0; i < line.size(); ++i) line[i] = i % 8 < 4 ? amount : static_cast<uint8_t>(255 - amount);
    return line;
}

TEST(CalibTable, HeaderChecks) {
    struct Case {
        const char* what;
        void (*change)(CalibFile&);
        int result;
    };
    const Case cases[] = {
        {"valid, size 4604", [](CalibFile&) {}, kRasterOk},
        // The least size of eight curves: accepted when the curves lie inside it, refused when they lie
        // after the bytes the size word covers.
        {"size 4224", [](CalibFile& f) { f.tableStart = 128; }, kRasterOk},
        {"size word 4224 before the curves' end", [](CalibFile& f) { f.sizeWord = 4224; }, kRasterMissing},
        {"bytes after the size word's end", [](CalibFile& f) { f.trailing = 300; }, kRasterOk},
        {"size word 4223", [](CalibFile& f) { f.sizeWord = 4223; }, kRasterMissing},
        {"format 0", [](CalibFile& f) { f.formatWord = 0; }, kRasterOk},
        {"format 401", [](CalibFile& f) { f.formatWord = 401; }, kRasterMissing},
        {"255 entries", [](CalibFile& f) { f.entries = 255; }, kRasterMissing},
        {"word 5 not 12", [](CalibFile& f) { f.twelve = 11; }, kRasterMissing},
        {"17 channels", [](CalibFile& f) { f.channels = 17; }, kRasterMissing},
    };
    for (const Case& c : cases) {
        CalibFile file;
        c.change(file);
        CalibTable table;
        EXPECT_EQ(Load(table, file.Build()), c.result) << c.what;
    }
    // The header and every used curve must lie inside the file.
    CalibTable table;
    Bytes file = CalibFile{}.Build();
    EXPECT_EQ(table.Load(file.data(), 507), kRasterMissing);
    file.resize(file.size() - 1);
    EXPECT_EQ(Load(table, file), kRasterMissing);
    EXPECT_EQ(table.Load(nullptr, 0), kRasterMissing);
}

TEST(CalibTable, LevelsAndDither) {
    struct Case {
        uint16_t value;
        int upper;         // samples of 16 that take the upper level
        uint8_t lo, hi;    // the two levels
    };
    for (const Case& c : {Case{1608, 8, 100, 101}, Case{4080, 0, 255, 255}, Case{4095, 0, 255, 255},
                          Case{1600, 0, 100, 101}}) {
        CalibFile file;
        file.value = c.value;
        CalibTable table;
        ASSERT_EQ(Load(table, file.Build()), kRasterOk);
        Bytes line = Line(16, 77);
        ASSERT_EQ(table.ApplyLine(line.data(), 0, line.size(), 8), kRasterOk);
        for (int channel = 0; channel < 8; ++channel) {
            int upper = 0;
            for (int k = 0; k < 16; ++k) {
                const uint8_t stored = line[static_cast<size_t>(8 * k + channel)];
                const uint8_t level = channel < 4 ? stored : static_cast<uint8_t>(255 - stored);
                ASSERT_TRUE(level == c.lo || level == c.hi) << c.value << " " << int(stored);
                if (level == c.hi && c.hi != c.lo) ++upper;
            }
            EXPECT_EQ(upper, c.upper) << c.value << " channel " << channel;
        }
    }
    // No ink stays no ink, whatever the curve.
    CalibFile file;
    file.value = 2000;
    CalibTable table;
    ASSERT_EQ(Load(table, file.Build()), kRasterOk);
    Bytes blank = Line(4, 0);
    const Bytes before = blank;
    ASSERT_EQ(table.ApplyLine(blank.data(), 3, blank.size(), 8), kRasterOk);
    EXPECT_EQ(blank, before);
}

TEST(CalibTable, StartPhaseMovesThreeALine) {
    CalibFile file;
    file.value = 1608;  // level 100.5: thresholds up to 8 take 101
    CalibTable table;
    ASSERT_EQ(Load(table, file.Build()), kRasterOk);
    // File channel 0 (ink 1, line channel 0), dither column 0 = 1, 3, 10, 8, ..., 11: phases 0, 3, 15, 2.
    struct Case {
        int line;
        uint8_t first;
    };
    for (const Case& c : {Case{0, 101}, Case{1, 101}, Case{5, 100}, Case{6, 100}}) {
        Bytes line = Line(1, 77);
        ASSERT_EQ(table.ApplyLine(line.data(), c.line, line.size(), 8), kRasterOk);
        EXPECT_EQ(line[0], c.first) << c.line;
    }
}

TEST(CalibTable, CurvesFollowInkIds) {
    // The file lists the inks backwards, with a curve per ink: ink id i's curve gives level 10 + i.
    CalibFile file;
    file.inks = {11, 7, 5, 4, 0, 3, 2, 1};
    Bytes bytes = file.Build();
    for (uint32_t c = 0; c < 8; ++c) {
        const uint16_t value = static_cast<uint16_t>((10 + file.inks[c]) * 16);
        for (uint32_t e = 0; e < 256; ++e) {
            bytes[508 + 512 * c + 2 * e] = static_cast<uint8_t>(value);
            bytes[508 + 512 * c + 2 * e + 1] = static_cast<uint8_t>(value >> 8);
        }
    }
    CalibTable table;
    ASSERT_EQ(Load(table, bytes), kRasterOk);
    Bytes line = Line(1, 50);
    ASSERT_EQ(table.ApplyLine(line.data(), 0, line.size(), 8), kRasterOk);
    for (int c = 0; c < 8; ++c) {
        const int level = c < 4 ? line[static_cast<size_t>(c)] : 255 - line[static_cast<size_t>(c)];
        EXPECT_EQ(level, 10 + static_cast<int>(kChartInks[c])) << c;
    }
    // Without ink 11 the line cannot be calibrated; a ninth channel matching an ink has no dither column.
    CalibFile missing;
    missing.inks = {1, 2, 3, 0, 4, 5, 7, 8};
    ASSERT_EQ(Load(table, missing.Build()), kRasterOk);
    EXPECT_EQ(table.ApplyLine(line.data(), 0, line.size(), 8), kRasterMissing);
    CalibFile ninth;
    ninth.channels = 9;
    ninth.inks = {1, 2, 3, 0, 4, 5, 7, 8, 11};
    ASSERT_EQ(Load(table, ninth.Build()), kRasterOk);
    EXPECT_EQ(table.ApplyLine(line.data(), 0, line.size(), 8), kRasterMissing);
}

TEST(CalibTable, ModifierCountsLines) {
    CalibFile file;
    file.value = 1608;
    auto modifier = MakeCalibrationModifier(file.Build(), 1);
    // Line 0 starts channel 0 at phase 0 (101), line 5 at phase 15 (100).
    for (int y = 0; y < 6; ++y) {
        Bytes line = Line(1, 77);
        ASSERT_EQ(modifier->Apply(line.data()), kRasterOk);
        if (y == 0) {
            EXPECT_EQ(line[0], 101);
        }
        if (y == 5) {
            EXPECT_EQ(line[0], 100);
        }
    }
    file.twelve = 0;
    try {
        MakeCalibrationModifier(file.Build(), 1);
        ADD_FAILURE() << "a bad file made a modifier";
    } catch (int code) {
        EXPECT_EQ(code, kRasterMissing);
    }
}

}  // namespace
}  // namespace familyD
