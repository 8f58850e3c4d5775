// Pipeline A's tables: the 511-level dot tables, the dot record on the kernels' scale, the planar
// and grey plane tables and the ink table in plane order.

#include <algorithm>
#include <numeric>

#include "fe_engine/pipeline_a.h"
#include "fe_engine/status.h"

namespace familye {

namespace {

constexpr int32_t kSourceLevels = 256;
constexpr int32_t kStepsPerRow = 128;
constexpr int32_t kLastRow = kPipelineADotRows - 1;
constexpr int32_t kLastFilledRecord = 65280;
constexpr int32_t kV = kPipelineARecordValues;

int32_t FillLevels(DotTable* table, const DotLayoutRecord* layout, int32_t levels) {
    if (DotTableFill(table, layout, levels) != 0) return 1;
    // A 256-level resource fills half of the 511 rows; the rest come from the expansion.
    return levels == kSourceLevels ? PipelineAExpandLevels(table) : 0;
}

// Values 2 to 6 of a row are cumulative from the largest dot size with 2 output bits.
void Cumulate(int32_t* record) {
    record[0] += record[1] + record[2];
    record[1] += record[2];
}

int32_t CurveAt(const int32_t curve[256], int32_t v) {
    const int32_t hi = v >> 8, lo = v & 0xFF;
    if (hi >= 255) return curve[255];
    return curve[hi] + (curve[hi + 1] - curve[hi]) * lo / 256;
}

}  // namespace

const DotFillSet kPipelineADotFill{FillLevels, DotTableFillColumn, PipelineAExpandLevels, nullptr};

int32_t PipelineAExpandLevels(DotTable* table) {
    if (table->levelCount < kPipelineADotRows) return 1;
    for (int32_t t = 0; t < table->tableCount; ++t) {
        int32_t* rows = table->tables[t].levels;
        if (!rows) return 1;
        std::copy_n(rows + kV * (kSourceLevels - 1), kV, rows + kV * kLastRow);
        // Downwards, so that source rows k and k + 1 are read before rows 2k and 2k + 1 are written.
        for (int32_t k = kSourceLevels - 2; k >= 0; --k) {
            int32_t low[kV], high[kV], mid[kV];
            std::copy_n(rows + kV * k, kV, low);
            std::copy_n(rows + kV * (k + 1), kV, high);
            for (int32_t s = 0; s < kV; ++s) mid[s] = (low[s] + high[s]) / 2;
            const int32_t lowSum = std::accumulate(low, low + kV, 0);
            if (std::accumulate(mid, mid + kV, 0) == lowSum - 1) std::copy_n(low, kV, mid);
            std::copy_n(low, kV, rows + kV * 2 * k);
            std::copy_n(mid, kV, rows + kV * (2 * k + 1));
        }
    }
    return 0;
}

void PipelineADotRecordBuild(const DotTable& dots, PipelineADotRecord* record) {
    record->blocks = dots.tableCount;
    for (int32_t t = 0; t < dots.tableCount; ++t) {
        const DotLevelTable& level = dots.tables[t];
        record->sizes[t] = level.sizeCount;
        for (int32_t i = 0; i < kPipelineADotRows * kV; ++i) {
            const int32_t v = level.levels[i];
            record->rows[t][i] = level.largest == kDotFullAmount || level.largest <= 0
                                     ? v
                                     : DotAmountRescaled(v, level.largest);
        }
    }
    for (int32_t k = 0; k < kInkListChannels; ++k) record->inkBlock[k] = dots.inks[k].table;
}

void PipelineAPlanarTableBuild(const int32_t* dotRows, int32_t outputBits, int32_t* table) {
    for (int32_t i = 0; i + 1 < kPipelineADotRows; ++i) {
        const int32_t* r0 = dotRows + kV * i;
        const int32_t* r1 = dotRows + kV * (i + 1);
        for (int32_t t = 0; t < kStepsPerRow; ++t) {
            int32_t* entry = table + kV * (kStepsPerRow * i + t);
            for (int32_t s = 0; s < kV; ++s) entry[s] = r1[s] - ((kStepsPerRow - t) * (r1[s] - r0[s])) / kStepsPerRow;
        }
    }
    std::copy_n(table + kV * (kLastFilledRecord - 1), kV, table + kV * kLastFilledRecord);
    std::fill(table + kV * (kLastFilledRecord + 1), table + kV * kPipelineAWideRecords, 0);
    if (outputBits == 2) {
        for (int32_t e = 0; e <= kLastFilledRecord; ++e) Cumulate(table + kV * e);
    }
}

void PipelineAGreyTableBuild(const int32_t* amounts, int32_t stride, const int32_t curve[256],
                             const int32_t* dotRows, int32_t outputBits, int32_t* table) {
    for (int32_t level = 0; level < kPipelineAGreyRecords; ++level) {
        const int32_t amount = std::max(0, CurveAt(curve, std::clamp(amounts[level * stride], 0, 0xFFFF)));
        const int32_t row = amount >> 7;
        int32_t* entry = table + kV * level;
        // Amounts on or past the last row take it alone: there is no row after it.
        if (row >= kLastRow) {
            std::copy_n(dotRows + kV * kLastRow, kV, entry);
        } else {
            const int32_t* r0 = dotRows + kV * row;
            const int32_t* r1 = r0 + kV;
            for (int32_t s = 0; s < kV; ++s) entry[s] = r0[s] + ((r1[s] - r0[s]) * (amount & 127) + 64) / 128;
        }
        if (outputBits == 2) Cumulate(entry);
    }
}

int32_t PipelineAInkTableReorder(const InkTable& table, int32_t inks, int32_t out[kPipelineAInkRows][kPipelineAPlanes]) {
    if (table.tags.rows != kPipelineAInkRows) return kFeMissing;
    if (table.tags.columns != inks) return kFeNoMatch;
    for (int32_t r = 0; r < kPipelineAInkRows; ++r) {
        for (int32_t k = 0; k < inks; ++k) out[r][k] = table.tags.levels[r][kPipelineAChannelOrder[k]];
    }
    return kFeOk;
}

}  // namespace familye
