/*
 * Checks the writer that turns a text source, whose "kind" line selects the format, into a binary
 * engine resource. The tests approach it from several sides: the engine's own readers take the
 * written blocks back, blocks from text are compared with blocks written from structures filled in
 * by hand, and broken sources must fail with a fitting message. Screen blocks are checked by size
 * and by single bytes. All of them go through Build, which treats a refusal as a test failure
 * unless the caller passes a string for the error.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "calibration_source.h"
#include "correction_curve_source.h"
#include "engine/cm_ic.h"
#include "engine/ht0_method.h"
#include "engine/status.h"
#include "engine_resource_source.h"
#include "ht0_resource_source.h"
#include "level_table_source.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A missing file gives an empty string rather than a failure here, so it shows up later, when the
// text is built or parsed.
std::string Example(const std::string& name) {
    std::ifstream in(std::string(RESCOMP_EXAMPLES) + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Without an error pointer a refusal fails the test; with one the refusal is allowed and its
// message handed back. Both ways a refused source returns an empty block, which is what the
// refusal tests look for.
Bytes Build(const std::string& text, std::string* error = nullptr) {
    Bytes block;
    std::string message;
    const bool written = WriteEngineResourceBlock(text, &block, &message);
    if (error) *error = message;
    EXPECT_TRUE(written || error) << message;
    return written ? block : Bytes{};
}

// The example sources, written by rescomp, are taken by the engine's own readers.
TEST(EngineResourceSource, ExamplesAreReadByTheEngine) {
    const Bytes table = Build(Example("ic_colour_table.txt"));
    auto read = std::make_unique<CmIcTable>();
    ASSERT_EQ(CmIcReadColourTable(read.get(), table.data(), table.size()), kHtOk);
    EXPECT_EQ(read->rows, 3);
    EXPECT_EQ(read->columns, 8);
    EXPECT_EQ(read->maxLevel, 65280);
    EXPECT_EQ(read->inkd[12], 200);
    EXPECT_EQ(read->inputLevels[1], 128);
    EXPECT_EQ(read->levels[1][0], 9000);
    EXPECT_EQ(read->levels[2][5], 20000);
    EXPECT_EQ(read->channelCodes[7], 11);

    LevelTableSource dots;
    std::string error;
    ASSERT_TRUE(ParseLevelTableSource(Example("dot_table_form4.txt"), &dots, &error)) << error;
    Bytes dotBlock;
    ASSERT_TRUE(WriteLevelTableBlock(dots, &dotBlock, &error)) << error;
    // The reader fills one dot table per column, so the array must hold kCmIcColumns of them.
    auto tables = std::make_unique<CmIcDotTable[]>(kCmIcColumns);
    int32_t weights[3] = {};
    ASSERT_EQ(CmIcReadDotTable(tables.get(), weights, 9, dotBlock.data(), dotBlock.size()), kHtOk);
    EXPECT_EQ(weights[0], 10);
    EXPECT_EQ(weights[1], 20);
    EXPECT_EQ(weights[2], 30);
    EXPECT_EQ(tables[0].entries[511].small, 0);  // black has no small dots
    EXPECT_GT(tables[0].entries[511].large, tables[0].entries[0].large);
    EXPECT_GT(tables[1].entries[255].small, 0);

    const Bytes list = Build(Example("ht0_resources.txt"));
    // Five numbers fill slots 0 to 4 and the reader puts -1 in slot 5. The array starts as zeros,
    // so that -1 cannot be left over from the initialiser. Sixteen slots hold at most 15 numbers
    // and the end mark, the limit the refusal test below checks.
    int16_t numbers[16] = {};
    ASSERT_EQ(Ht0ReadResourceList(numbers, list.data(), list.size()), kHtOk);
    EXPECT_EQ(numbers[0], 10);
    EXPECT_EQ(numbers[4], 14);
    EXPECT_EQ(numbers[5], -1);
}

// The text of each kind gives the block its description gives.
TEST(EngineResourceSource, SourcesMatchTheirDescriptions) {
    // These structures repeat by hand what the example files say in text. A change to one of those
    // examples needs the same change here.
    CalibrationHeaderSource header;
    header.grid = {2, 3, 1};
    header.inks = {{9, "Pro8", 2, {{1, 0, 1}, {2, 1, 1}}}};
    header.micro = {{"Other", 3}, {"Micro1", 1}};
    CalibrationTablesSource tables;
    tables.tables = {{1, {}}, {2, {}}};
    for (auto& table : tables.tables)
        for (auto& component : table.components) component.resize(256);
    // Two straight pieces joined at 128, with half the divisor added so that the integer division
    // rounds to the nearest value. Lifted runs through (0, 0), (128, 140) and (255, 255): x = 64
    // gives (8960 + 64) / 128 = 70, and x = 200 gives 140 + (72 * 115 + 63) / 127 = 205. The
    // rounding must agree with the writer's own interpolation, or the blocks differ by one in
    // places.
    for (int x = 0; x < 256; ++x) {
        const auto lifted =
            static_cast<uint16_t>(x <= 128 ? (x * 140 + 64) / 128 : 140 + ((x - 128) * 115 + 63) / 127);
        // The first table lifts components 0 and 1 and leaves 2 straight; the second leaves 0 and
        // 1 straight and lowers 2. With the components differing, a mix-up of their order or of
        // the tables would show.
        tables.tables[0].components[0][x] = tables.tables[0].components[1][x] = lifted;
        tables.tables[0].components[2][x] = tables.tables[1].components[0][x] =
            tables.tables[1].components[1][x] = static_cast<uint16_t>(x);
        // The lowered curve bends at (128, 120) and still ends at 255: x = 64 gives (7680 + 64) /
        // 128 = 60, and x = 255 gives 120 + 135.
        tables.tables[1].components[2][x] =
            static_cast<uint16_t>(x <= 128 ? (x * 120 + 64) / 128 : 120 + ((x - 128) * 135 + 63) / 127);
    }
    // The first list holds the input levels, followed by three output columns. The middle column
    // equals the inputs, while its neighbours lie below and above it between the shared end
    // points.
    CorrectionCurveSource curves{{0, 4000, 30000, 65280},
                                 {{0, 3600, 28000, 65280}, {0, 4000, 30000, 65280}, {0, 4400, 32000, 65280}}};
    Ht0MatrixSource matrix{1, 4, 2, 8, {0, 4, 2, 6, 3, 7, 1, 5}};

    // A generic lambda, because each writer takes its own source type but shares the order of
    // arguments: source, block, error. WriteHt0ToneRecord returns its block directly and is
    // therefore compared on its own below.
    const auto written = [](auto write, const auto& source) {
        Bytes block;
        std::string error;
        EXPECT_TRUE(write(source, &block, &error)) << error;
        return block;
    };
    const struct {
        const char* example;
        Bytes expected;
    } cases[] = {
        {"calibration_header.txt", written(WriteCalibrationHeader, header)},
        {"calibration_tables.txt", written(WriteCalibrationTables, tables)},
        {"correction_curves.txt", written(WriteCorrectionCurves, curves)},
        {"ht0_matrix.txt", written(WriteHt0Matrix, matrix)},
    };
    for (const auto& c : cases) EXPECT_EQ(Build(Example(c.example)), c.expected) << c.example;
    EXPECT_EQ(Build("kind tone-record\nnext 611\n"), WriteHt0ToneRecord({611}));
}

// Sources the engine could not read, or whose counts would not match their lists, are refused with a
// message naming the fault.
TEST(EngineResourceSource, RefusesBrokenSources) {
    // The message is only a fragment that the error must contain, so the wording around it may
    // change. Several cases guard the end of a list: -1 inside a list would cut it short for the
    // reader, and 16 numbers would leave no slot for the end mark.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"numbers 1\n", "name the kind"},
        {"kind palette\n", "unknown kind"},
        {"kind resource-list\nnumbers 1 -1\n", "ends the list"},
        {"kind resource-list\nnumbers 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n", "at most 15"},
        {"kind threshold-matrix\nsize 6 2\nrow 1 2 3 4 5 6\nrow 1 2 3 4 5 6\n", "power-of-two"},
        {"kind threshold-matrix\nsize 4 0\n", "at least one row"},
        {"kind threshold-matrix\nsize 2 2\nrow 1 2\n", "columns x rows"},
        {"kind ic-colour-table\ncodes 1 2\nrow 0 1\n", "one level a channel code"},
        {"kind ic-colour-table\ncodes 1 2\nrow 0 1 2\nbalance-type 1\n", "eight channel codes"},
        {"kind ic-colour-table\ninkd 1 2\n", "expected 18"},
        {"kind correction-curves\ninputs 0 10 10\ncolumn 0 1 2\n", "must rise"},
        {"kind correction-curves\ninputs 0 10\ncolumn 0\n", "one output an input level"},
        {"kind calibration-header\nentry 1 0 0\n", "before its inks record"},
        {"kind calibration-header\ninks 9 2\nentry 1 32 0\n", "0 to 31"},
        {"kind calibration-header\nmicro Micro1\n", "micro NAME SELECTOR"},
        {"kind calibration-header\ninks 9 2 AnInkSetNameTooLong\n", "over 15"},
        {"kind calibration-tables\nlist 0 0 0 255 255\n", "before its table"},
        {"kind calibration-tables\ntable 1\nlist 0 0 0 128 9\n", "X 255"},
        {"kind calibration-tables\ntable 1\nlist 0 0 0 255 255\n", "lacks a component"},
        {"kind calibration-tables\nform 1\ntable 1\nline 0 0 0 255\n", "expected 5"},
        {"kind stage-index\nchannels 9 1\n", "no geometry"},
        {"kind stage-index\ngeometry 1 1 1\nchannel 1 0\n", "before its channels"},
        {"kind stage-index\ngeometry 1 1 1\nchannels 9 1\nchannel 1 12\n", "cells 0 to 11"},
        {"kind stage-index\ngeometry 1 1 1\ndevice M1 7 0\n", "row 0 to 6"},
        {"kind stage-curves\nline 1 0 128 255 0\nline 2 0 128 255 0\nline 2 0 1 2 3\n", "same columns"},
        {"kind stage-curves\nline 1 9 128 9 0\n", "must differ"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_TRUE(Build(c.text, &error).empty()) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
    }
}

}  // namespace

namespace {

TEST(EngineResourceSource, ScreenSources) {
    const Bytes screen = Build(Example("screen.txt"));
    // A head of 64 bytes, then 8 x 4 cells of two bytes each: 128 bytes in all.
    ASSERT_EQ(screen.size(), 64u + 2 * 8 * 4);
    EXPECT_EQ(screen[4], 0xE7);
    EXPECT_EQ(screen[7], 0x1E);
    EXPECT_EQ(screen[64 + 2], 0x58);  // position 1 of sub-cell 0: rank 2, threshold 600 (0x258)
    // Low byte first, the cell is 0x2258: the rank 2 sits in the top four bits and the threshold
    // 0x258 in the lower twelve.
    EXPECT_EQ(screen[64 + 3], 0x22);
    EXPECT_EQ(Build(Example("screen_phases.txt")).size(), 20u + 6 * 8);
    EXPECT_EQ(Build(Example("dot_order.txt")).size(), 84u + 3 * 10 * 4);
    struct Case {
        const char* name;
        const char* text;
    };
    // Only a refusal with some message is required here, not its wording; the name labels the case
    // when it fails. The first case gives 8 thresholds where a cell of 8 x 2 takes 16.
    const Case broken[] = {
        {"missing sub-cell", "kind screen\ncell 8 2\nthresholds 1 2 3 4 5 6 7 8\n"},
        {"falling thresholds", "kind screen\ncell 4 2\nthresholds 8 7 6 5 4 3 2 1\n"},
        {"total in version 1", "kind screen\ncell 4 2\ntotal 65280\nthresholds 1 2 3 4 5 6 7 8\n"},
        {"two shifts", "kind screen\nversion 2\ncell 4 2\nshift 4 2\nthresholds 1 2 3 4 5 6 7 8\n"},
        {"short phase", "kind screen-phases\nphase 1 2 3\n"},
        {"seven ranks", "kind dot-order\nextra 0 0 0 0 0 0 0\nsubcells 1\n"},
    };
    for (const Case& c : broken) {
        std::string error;
        EXPECT_TRUE(Build(c.text, &error).empty()) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

}  // namespace
