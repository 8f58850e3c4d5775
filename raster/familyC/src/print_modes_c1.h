#pragma once
// The compiled print modes of HalftoneC1. Column use of a family-C row: 2 the colour value (CmParam word
// 8), 5 the bi-directional value (a key and CmParam word 7), 6 and 7 the halftone mode and sub-mode
// (HalftoneParam words 0 and 1), 8 always 9, 9 bits per dot, 10 the dot-size code + 100, byte 22 the
// selector (job flag 0x20) and byte 23 the weave argument of the start.

#include <array>
#include <cstddef>
#include <cstdint>

#include "joblayer/print_settings.h"

namespace joblayer::familyC {

struct MediaLine {
    uint16_t mediaId;
    uint16_t blackInk;
    uint16_t colourValue;
    uint8_t resolutions;  // bit 0: 720 x 720, bit 1: 1440 x 720, bit 2: 2880 x 1440
    uint16_t mode, subMode;  // at 1440 x 720 and 2880 x 1440 printed one way
};
constexpr uint8_t kAllThree = 7, k1440Only = 2, kNo720 = 6;
constexpr MediaLine kMediaLines[] = {
    {15, 1, 159, kAllThree, 1, 0},  {15, 0, 160, k1440Only, 1, 0},  {137, 0, 124, kAllThree, 1, 1},
    {138, 0, 124, kAllThree, 1, 1}, {139, 0, 124, kAllThree, 1, 1}, {140, 0, 124, kAllThree, 1, 1},
    {141, 0, 124, kAllThree, 1, 1}, {11, 0, 124, kNo720, 1, 1},     {12, 0, 124, kNo720, 1, 1},
    {13, 0, 124, kNo720, 1, 1},     {142, 0, 171, kAllThree, 1, 1}, {143, 0, 171, kAllThree, 1, 1},
    {25, 1, 159, kNo720, 1, 0},     {25, 0, 160, k1440Only, 1, 0},  {16, 1, 161, kNo720, 3, 0},
    {16, 0, 162, k1440Only, 3, 0},  {39, 1, 165, kNo720, 1, 0},     {39, 0, 166, k1440Only, 1, 0},
};

struct Resolution {
    uint16_t hRes, vRes, bits, dotSize;
    bool bothSelectors;  // else selector 1 alone
};
constexpr Resolution kResolutions[] = {
    {720, 720, 2, 116, true}, {1440, 720, 2, 118, true}, {2880, 1440, 1, 105, false}};

// The screening modes: any bi-directional row and every 720 x 720 row.
constexpr uint16_t kScreenMode = 3;
constexpr uint16_t kHalftoneValue = 9;
constexpr uint8_t kWeaveArgumentOfSelector1 = 16;

constexpr size_t CountRows() {
    size_t rows = 0;
    for (const MediaLine& line : kMediaLines) {
        for (size_t r = 0; r < std::size(kResolutions); ++r) {
            if ((line.resolutions >> r) & 1) rows += 2 * (kResolutions[r].bothSelectors ? 2 : 1);
        }
    }
    return rows;
}

constexpr auto kPrintModes = [] {
    std::array<PrintModeRow, CountRows()> rows{};
    size_t next = 0;
    for (const MediaLine& line : kMediaLines) {
        for (size_t r = 0; r < std::size(kResolutions); ++r) {
            if (((line.resolutions >> r) & 1) == 0) continue;
            const Resolution& res = kResolutions[r];
            for (uint16_t biDirectional : {0, 1}) {
                const bool screened = biDirectional == 1 || res.hRes == 720;
                const uint16_t mode = screened ? kScreenMode : line.mode;
                const uint16_t subMode = screened ? 0 : line.subMode;
                for (uint8_t selector : {0, 1}) {
                    if (selector == 0 && !res.bothSelectors) continue;
                    const uint8_t weave = res.bothSelectors && selector == 1 ? kWeaveArgumentOfSelector1 : 0;
                    rows[next++] = {line.mediaId, line.blackInk, line.colourValue, res.hRes, res.vRes,
                                    biDirectional, mode, subMode, kHalftoneValue, res.bits, res.dotSize,
                                    selector, weave};
                }
            }
        }
    }
    return rows;
}();
static_assert(kPrintModes.size() == 132);

}  // namespace joblayer::familyC
