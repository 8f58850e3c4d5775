// The six base-threshold tables of method 0: by level of the share S (S >> 8), the base that is
// subtracted, in units of 256 of the 0-65535 scale. Entry 0 is 128 in every table.
//
// How the tables are made: entries 0-5 and 251-255 are fixed values (the rows below). Entries 6 to
// 250 rise in a straight line from entry 5 to entry 251, rounded to the nearest integer, so each
// table is monotone between its fixed ends.

#include <array>

#include "engine/ht0_method.h"

namespace {

struct BaseAnchors {
    int16_t head[5];  // entries 1-5
    int16_t tail[5];  // entries 251-255
};

constexpr BaseAnchors kAnchors[6] = {
    {{30, 38, 47, 50, 53}, {205, 208, 211, 214, 128}},   // B360
    {{30, 38, 38, 38, 38}, {205, 208, 211, 214, 128}},   // B720
    {{27, 29, 32, 34, 37}, {240, 241, 242, 242, 243}},   // B1440a
    {{29, 35, 36, 38, 39}, {211, 212, 213, 214, 215}},   // B1440b
    {{25, 32, 34, 36, 39}, {297, 297, 298, 298, 298}},   // B2880a
    {{30, 36, 39, 41, 43}, {193, 193, 193, 193, 193}},   // B2880b
};

constexpr std::array<int16_t, 256> MakeTable(const BaseAnchors& anchors) {
    std::array<int16_t, 256> table{};
    table[0] = 128;
    for (int32_t i = 0; i < 5; ++i) {
        table[1 + i] = anchors.head[i];
        table[251 + i] = anchors.tail[i];
    }
    const int32_t from = anchors.head[4];
    const int32_t to = anchors.tail[0];
    for (int32_t i = 6; i <= 250; ++i) {
        // Rounded to nearest: (2 x numerator + span) / (2 x span), the span being 246 entries.
        const int32_t numerator = from * (251 - i) + to * (i - 5);
        table[i] = static_cast<int16_t>((2 * numerator + 246) / (2 * 246));
    }
    return table;
}

constexpr std::array<std::array<int16_t, 256>, 6> MakeAll() {
    std::array<std::array<int16_t, 256>, 6> all{};
    for (int32_t t = 0; t < 6; ++t) all[t] = MakeTable(kAnchors[t]);
    return all;
}

}  // namespace

extern const std::array<std::array<int16_t, 256>, 6> kHt0BaseThresholds = MakeAll();
