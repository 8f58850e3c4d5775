/*
 * Builds the in-memory inputs the colour-engine tests run on: a text header table, job parameters
 * and binary resource blocks. Most block builders fill a source description and pass it with its
 * writer through Checked, which hands back the bytes or aborts; the dither matrix writer returns
 * its bytes directly. No state is kept between calls, so the same arguments describe the same
 * block. Several fixed values recur across builders, such as 720 x 720, 2 output bits and the ink
 * set name Pro8, and have to be changed together.
 */
#include "cm_ic_test_blocks.h"

#include <cstdio>
#include <cstdlib>

#include "calibration_source.h"
#include "dither_matrix_source.h"
#include "ic_colour_table_source.h"
#include "level_table_source.h"

namespace cm_ic_test {

namespace {

// The block a rescomp writer makes of the description. The descriptions here are fixed, so a refusal
// is a fault of this file: it stops the run with the writer's message.
template <typename Source>
Bytes Checked(bool (*write)(const Source&, Bytes*, std::string*), const Source& source) {
    Bytes block;
    std::string error;
    if (!write(source, &block, &error)) {
        fprintf(stderr, "cm_ic_test_blocks: %s\n", error.c_str());
        abort();
    }
    return block;
}

}  // namespace

// Each string in rows must supply exactly four values, CMM-ID to yosk_dither; one more or fewer
// shifts the fixed values out of their columns.
std::string HeaderTable(const std::vector<std::string>& rows, int32_t version) {
    std::string text = "@ colour engine header\n// " + std::to_string(version) + "\ntitle line\n";
    text +=
        "No CMM-ID INK-ID KVD-ID yosk_dither Halftone media H-RES V-RES DocType subType OUT_BIT ink_set "
        "Micro\n";
    int n = 1;
    for (const std::string& row : rows) {
        text += std::to_string(n++) + " " + row + " Diffusion Plain 720 720 Photo 0 2 Pro8 Micro1\n";
    }
    text += "//\nScreen Diffusion\nPlain Glossy\nd0 d1 d2 d3 d4 d5 d6 Photo\n";
    return text;
}

Bytes ColourTable(const TableSpec& spec) {
    IcColourTableSource source;
    source.inkd[kIcInkLimitIndex] = static_cast<int16_t>(spec.inkLimit);
    // Reads eight codes whatever the row count, so spec.codes must hold at least that many.
    source.codes.assign(spec.codes, spec.codes + 8);
    source.baseGamma = static_cast<int16_t>(spec.baseGamma);
    source.maxIndex = static_cast<uint8_t>(spec.maxIndex);
    for (int i = 0; i < spec.rows; ++i) {
        // The level is the row number cut to a byte: 3 rows give 0, 1, 2, and past 256 rows the
        // levels start again at 0.
        source.inputLevels.push_back(static_cast<uint8_t>(i));
        std::vector<uint16_t> row;
        for (int c = 0; c < 8; ++c) row.push_back(spec.level(i, c));
        source.rows.push_back(row);
    }
    if (spec.balance) {
        // Balance points -40, -10, 10, 40; curve values rise with the offset (C2 of the third is 0).
        source.balanceType = 1;
        for (int c = 0; c < 8; ++c)
            source.balances.push_back({spec.codes[c], {-40, 40, -10, 10}, {30, -30, 0, 20, -10, 5}});
    }
    return Checked(WriteIcColourTable, source);
}

HalftoneParam Param() {
    HalftoneParam p{};
    p.mode = 1;
    p.inputKind = 1;
    p.inkSetType = 9;
    p.hRes = p.vRes = 720;
    p.outputBits = 2;
    p.lineCapacity = 720;
    return p;
}

CmAdjustParam DefaultAdjust() {
    return {0, 0, 220, 0, 0, 0, 0, 0, 0};
}

Bytes DotTableForm4(const std::vector<std::pair<int32_t, bool>>& channels) {
    LevelTableSource source;
    source.form = "4";
    source.levels = 512;
    source.bits = 16;
    source.shift = 4;
    source.weights = {105, 200, 309};
    for (size_t c = 0; c < channels.size(); ++c) {
        const int32_t ink = channels[c].first;
        LevelTableSource::Table table;
        table.amounts = 3;
        table.bits = 16;
        table.totals = {100, 200, 300};
        // The channel's flag reaches only the first of the three columns; the other two stay 1.
        table.columns = {channels[c].second, 1, 1};
        // Values name their origin: ink 3 has 3000, 3100, 3200 at level 0 and 3511, 3611, 3711 at
        // level 511, the last of the 512.
        table.points = {{0, 1000 * ink, 100 + 1000 * ink, 200 + 1000 * ink},
                        {511, 511 + 1000 * ink, 611 + 1000 * ink, 711 + 1000 * ink}};
        source.tables.push_back(table);
        // Ties the ink code to its table by position, so in the kind 9 list ink 7 gets table 6 and
        // ink 11 table 7.
        source.entries.emplace_back(ink, static_cast<int32_t>(c));
    }
    return Checked(WriteLevelTableBlock, source);
}

Bytes DotTableForm4Kind9(bool blackSmall) {
    return DotTableForm4(
        {{0, blackSmall}, {1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {7, true}, {11, true}});
}

Bytes DitherMatrix(int32_t width, int32_t height) {
    ThresholdMatrixLayout layout;
    layout.columns = width;
    layout.rows = height;
    // Samples count up from 0 and stay distinct up to 65536 of them, as in 256 x 256; beyond that
    // the 16-bit cast repeats values.
    for (int32_t i = 0; i < width * height; ++i) layout.samples.push_back(static_cast<uint16_t>(i));
    for (int32_t k = 0; k < 8; ++k) layout.starts.emplace_back(k, 2 * k);
    layout.screenByte = 5;
    return WriteThresholdMatrixLayout(layout);
}

Bytes CalibrationHeader(int32_t d0, int32_t d1, int32_t d2,
                        const std::vector<std::array<int32_t, 3>>& entries, const std::string& micro) {
    CalibrationHeaderSource source;
    source.grid = {static_cast<uint8_t>(d0), static_cast<uint8_t>(d1), static_cast<uint8_t>(d2)};
    CalibrationHeaderSource::InkRecord inks;
    inks.inkKind = 9;
    inks.inkSet = "Pro8";
    for (const auto& e : entries)
        inks.entries.push_back(
            {static_cast<uint8_t>(e[0]), static_cast<uint8_t>(e[1]), static_cast<uint8_t>(e[2])});
    source.inks = {inks};
    // The caller's name comes second, behind a decoy with another number, so taking the first
    // record gives 3 instead of 1.
    source.micro = {{"Other", 3}, {micro, 1}};
    return Checked(WriteCalibrationHeader, source);
}

Bytes CalibrationTables(const std::vector<int32_t>& ids, int32_t value) {
    CalibrationTablesSource source;
    for (int32_t id : ids) {
        CalibrationTablesSource::Table table;
        table.id = static_cast<uint16_t>(id);
        // Every component is a flat run of 256 equal values, so a result can be traced to its
        // table by value alone when calls use different ones.
        for (auto& component : table.components) component.assign(256, static_cast<uint16_t>(value));
        source.tables.push_back(table);
    }
    return Checked(WriteCalibrationTables, source);
}

}  // namespace cm_ic_test
