#pragma once
// The steps of a text-configured colour engine that do not depend on how many channels its table
// has: the "abwp" level table and "ctcn" balance record of the tagged block, the table resampled
// along the tone ramp, the colour balance and the total-ink limit. A table type gives `columns`,
// `rows`, `channelCodes[N]`, `levels[256][N]`, `work[256][N]`, `maxLevel` and the level-table header
// fields; a balance type is a CmIcBalanceOf<N>. Engines differ in the rules given with them.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "engine/cm_ic.h"
#include "engine/le_fields.h"
#include "engine/status.h"

struct CmIcTaggedRules {
    int32_t maxChannelCode = 12;   // channel codes 0 to this, or 254, 255
    int32_t maxCount = 9;          // the count byte of "abwp" and "ctcn" lies in 1 to this
    int32_t balanceChannels[2] = {kCmIcColumns, kCmIcColumns};  // channel counts "ctcn" may give
    bool balanceSkipsLight = false;  // codes 14 and 15 take no part in the balance
};

namespace cm_ic_steps {

inline int16_t I16(const HtBytes& bytes, size_t at) {
    return static_cast<int16_t>(bytes.U16(at));
}

inline bool ValidChannelCode(const CmIcTaggedRules& rules, int32_t code) {
    return (code >= 0 && code <= rules.maxChannelCode) || code == 254 || code == 255;
}

// The balance range of a channel code, or -1.
inline int32_t BalanceRange(int32_t code) {
    switch (code) {
        case 0:
        case 1:
        case 4:
        case 7:
        case 11:
            return 0;
        case 2:
        case 5:
            return 1;
        case 3:
            return 2;
        default:
            return -1;
    }
}

// Linear interpolation through the sorted points; a segment of zero width takes its first point.
inline double Interpolate(const std::array<double, 2>* points, int32_t count, double at) {
    int32_t i = 0;
    while (i + 2 < count && points[i + 1][0] < at) ++i;
    const double x0 = points[i][0];
    const double x1 = points[i + 1][0];
    if (x1 == x0) return points[i][1];
    return points[i][1] + (points[i + 1][1] - points[i][1]) * (at - x0) / (x1 - x0);
}

}  // namespace cm_ic_steps

// The "abwp" level table at `at`: header, channel codes, input levels and levels x channels values.
template <typename Table>
int32_t CmIcReadLevelTableOf(const CmIcTaggedRules& rules, const HtBytes& bytes, size_t at, Table* table) {
    using cm_ic_steps::I16;
    constexpr int32_t kMaxLevels[4] = {4080, 4095, 255, 65280};
    constexpr int32_t kMaxColumns = static_cast<int32_t>(std::extent_v<decltype(Table::channelCodes)>);
    if (!bytes.Has(at, 15)) return kHtBadData;
    const int32_t columns = bytes.U8(at + 5);
    const int32_t value = bytes.U8(at + 6);
    const int32_t rows = I16(bytes, at + 7);
    const int32_t gamma = I16(bytes, at + 9);
    const int32_t maxIndex = bytes.U8(at + 12);
    if (columns > kMaxColumns || value < 1 || value > rules.maxCount || rows < 0 || rows > 256 || gamma <= 0 ||
        maxIndex > 3) {
        return kHtBadData;
    }
    const size_t codes = at + 15;
    const size_t inputs = codes + columns;
    const size_t levels = inputs + rows;
    if (!bytes.Has(codes, columns + rows + 2 * static_cast<size_t>(rows) * columns)) return kHtBadData;
    table->headerA = bytes.U8(at + 4);
    table->columns = columns;
    table->levelValue = value;
    table->rows = rows;
    table->baseGamma = gamma;
    table->headerByte11 = bytes.U8(at + 11);
    table->maxLevel = kMaxLevels[maxIndex];
    for (int32_t c = 0; c < kMaxColumns; ++c) {
        table->channelCodes[c] = c < columns ? bytes.U8(codes + c) : 255;
        if (!cm_ic_steps::ValidChannelCode(rules, table->channelCodes[c])) return kHtBadData;
    }
    for (int32_t i = 0; i < 256; ++i) table->inputLevels[i] = i < rows ? bytes.U8(inputs + i) : kIcNone;
    memset(table->levels, 0, sizeof table->levels);
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t c = 0; c < columns; ++c) {
            table->levels[i][c] = bytes.U16(levels + 2 * (static_cast<size_t>(i) * columns + c));
        }
    }
    return kHtOk;
}

// The "ctcn" balance record at `at`: channel count, count, kind; with kind 4 the type, the channel
// codes, the three ranges (each (75, -75)), four points a channel within its range and six curve
// values a channel, the fields following one another by the channel count.
template <int32_t N>
int32_t CmIcReadBalanceOf(const CmIcTaggedRules& rules, const HtBytes& bytes, size_t at, CmIcBalanceOf<N>* balance) {
    using cm_ic_steps::I16;
    if (!bytes.Has(at, 7)) return kHtBadData;
    const int32_t channels = bytes.U8(at + 4);
    if (channels > N || (channels != rules.balanceChannels[0] && channels != rules.balanceChannels[1])) {
        return kHtBadData;
    }
    const int32_t value = bytes.U8(at + 5);
    if (value < 1 || value > rules.maxCount) return kHtBadData;
    balance->codeCount = channels;
    balance->value = value;
    balance->kind = bytes.U8(at + 6);
    if (balance->kind != 4) return kHtOk;
    const size_t ranges = at + 8 + channels;
    const size_t points = ranges + 12;
    const size_t curves = points + 8 * static_cast<size_t>(channels);
    if (!bytes.Has(at, curves - at + 12 * static_cast<size_t>(channels))) return kHtBadData;
    balance->type = bytes.U8(at + 7);
    if (balance->type > 2) return kHtBadData;
    for (int32_t c = 0; c < channels; ++c) {
        balance->codes[c] = bytes.U8(at + 8 + c);
        if (!cm_ic_steps::ValidChannelCode(rules, balance->codes[c])) return kHtBadData;
    }
    for (int32_t r = 0; r < 3; ++r) {
        balance->ranges[r][0] = I16(bytes, ranges + 4 * r);
        balance->ranges[r][1] = I16(bytes, ranges + 2 + 4 * r);
        if (balance->ranges[r][0] != 75 || balance->ranges[r][1] != -75) return kHtBadData;
    }
    for (int32_t c = 0; c < channels; ++c) {
        const int32_t code = balance->codes[c];
        if (rules.balanceSkipsLight && (code == 14 || code == 15)) continue;
        const int32_t range = cm_ic_steps::BalanceRange(code);
        if (range < 0) return kHtBadData;
        for (int32_t p = 0; p < 4; ++p) {
            const int32_t point = I16(bytes, points + 8 * c + 2 * p);
            if (point > balance->ranges[range][0] || point < balance->ranges[range][1]) return kHtBadData;
            balance->points[c][p] = point;
        }
        for (int32_t k = 0; k < 6; ++k) balance->curves[c][k] = I16(bytes, curves + 12 * c + 2 * k);
        if (balance->type != 0 && balance->curves[c][2] != 0) return kHtBadData;
    }
    return kHtOk;
}

// The column of a channel code, or -1.
template <typename Table>
int32_t CmIcColumnOf(const Table& table, int32_t code) {
    for (int32_t c = 0; c < table.columns; ++c) {
        if (table.channelCodes[c] == code) return c;
    }
    return -1;
}

// Multiplies the columns of codes 1 and 4 by f[0], 2 and 5 by f[1], 3 by f[2]; true when a level changed.
template <typename Table>
bool CmIcScaleByCodeGroups(Table* table, const double factors[3]) {
    bool changed = false;
    for (int32_t c = 0; c < table->columns; ++c) {
        const int32_t code = table->channelCodes[c];
        const int32_t group = code == 1 || code == 4 ? 0 : code == 2 || code == 5 ? 1 : code == 3 ? 2 : -1;
        if (group < 0) continue;
        for (int32_t i = 0; i < table->rows; ++i) {
            const double scaled = table->levels[i][c] * factors[group];
            const auto level = static_cast<uint16_t>(std::clamp(scaled, 0.0, 65535.0));
            changed = changed || level != table->levels[i][c];
            table->levels[i][c] = level;
        }
    }
    return changed;
}

// Resamples every row along the tone ramp, linearly between the table's rows.
template <typename Table>
void CmIcResampleLevelsOf(Table* table, const double ramp[256]) {
    constexpr int32_t kMaxColumns = static_cast<int32_t>(std::extent_v<decltype(Table::channelCodes)>);
    std::copy(&table->levels[0][0], &table->levels[0][0] + 256 * kMaxColumns, &table->work[0][0]);
    for (int32_t i = 0; i < table->rows; ++i) {
        const double p = ramp[i] * 255.0;
        const int32_t k = std::min(static_cast<int32_t>(std::floor(p)), 255);
        const int32_t next = std::min(k + 1, 255);
        for (int32_t c = 0; c < table->columns; ++c) {
            const double from = table->work[k][c];
            const double level = k == 255 ? from : from + (p - k) * (table->work[next][c] - from);
            table->levels[i][c] = static_cast<uint16_t>(std::clamp(std::trunc(level), 0.0, 65535.0));
        }
    }
}

// The operator's balance pair through the balance record's curves into factors on the code groups.
template <typename Table, int32_t N>
int32_t CmIcColourBalanceOf(Table* table, const CmIcBalanceOf<N>& balance, const CmAdjustParam& adjust) {
    if (adjust.balanceA == 0 && adjust.balanceB == 0) return kHtOk;
    double offsets[3];
    CmIcBalanceOffsets(adjust.balanceA, adjust.balanceB, offsets);
    static constexpr int32_t kCodes[3] = {4, 5, 3};
    double factors[3];
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t maximum = balance.ranges[k][0];
        const int32_t minimum = balance.ranges[k][1];
        if (offsets[k] < minimum || offsets[k] > maximum) return kHtBadArgument;
        int32_t channel = 0;
        while (channel < N && balance.codes[channel] != kCodes[k]) ++channel;
        if (channel == N) return kHtBadData;
        const int32_t* b = balance.points[channel];
        const int32_t* c = balance.curves[channel];
        std::array<double, 2> points[6] = {{double(b[2]), double(c[4])},  {double(b[0]), double(c[2])},
                                           {double(b[3]), double(c[5])},  {double(b[1]), double(c[3])},
                                           {double(minimum), double(c[1])}, {double(maximum), double(c[0])}};
        std::stable_sort(std::begin(points), std::end(points), [](const auto& p, const auto& q) { return p[0] < q[0]; });
        const double result = cm_ic_steps::Interpolate(points, 6, offsets[k]);
        if (balance.type == 1)
            factors[k] = 1.0 + result * 0.01;
        else if (balance.type == 2)
            factors[k] = 1.0 + result * 0.001;
        else
            return kHtBadData;
        if (factors[k] < 0) return kHtBadData;
    }
    CmIcScaleByCodeGroups(table, factors);
    return kHtOk;
}

// The total-ink limit (maxLevel x inkLimit / 255): while the heaviest row is over it, the code
// groups are scaled down by shares of the excess over that row's own levels of codes 4, 5 and 3.
template <typename Table>
void CmIcInkLimitOf(Table* table, int32_t inkLimit) {
    const double limit = std::trunc(inkLimit / 255.0 * table->maxLevel);
    // Each round lowers at least one level, so the rounds are bounded; the cap only guards the loop.
    for (int32_t round = 0; round < 65536; ++round) {
        int32_t worst = 0;
        int64_t largest = -1;
        for (int32_t i = 0; i < table->rows; ++i) {
            int64_t sum = 0;
            for (int32_t c = 0; c < table->columns; ++c) sum += table->levels[i][c];
            if (sum > largest) {
                largest = sum;
                worst = i;
            }
        }
        if (largest <= limit) return;
        const double d = static_cast<double>(largest) - limit;
        auto level = [&](int32_t code) {
            const int32_t column = CmIcColumnOf(*table, code);
            return column < 0 ? 0.0 : static_cast<double>(table->levels[worst][column]);
        };
        // A factor whose own level is 0 has nothing to take away and stays 1.
        auto factor = [](double share, double own) { return own == 0 ? 1.0 : std::max(0.0, 1.0 - share / own); };
        const double factors[3] = {factor(3 * d / 7, level(4)), factor(3 * d / 7, level(5)), factor(d / 7, level(3))};
        if (!CmIcScaleByCodeGroups(table, factors)) return;
    }
}
