#pragma once
// The tagged colour table of the text-configured colour engine: its level table of 256 input levels
// by up to eight ink channels and its settings, from a readable source.
//
// Source (after "kind ic-colour-table"):
//   sample-bits 8                the rstp value
//   inkd V1 ... V18              six values, one stored twice, eleven more; the fifth of the eleven is
//                                the total-ink limit in 1/255 of the maximum level
//   codes C1 ... CN              channel code of each level-table column (at most 8)
//   base-gamma G                 gamma x 100 the table was made for
//   max-index I                  maximum level: 0 4080, 1 4095, 2 255, 3 65280
//   row LEVEL L1 ... LN          one statement a table row: its input level and the N levels
//   balance-type T               writes a colour-balance record (kind 4) of type 1 or 2
//   balance CODE B0 B1 B2 B3 C0 C1 C2 C3 C4 C5
//                                the four balance points and six curve values of a channel code
//   version 5000|5100            the family-B block version at bytes 16-19 (none when not given);
//                                with it up to ten channel codes and ten balance channels
//   inkd-code CODE VALUE         version 5100: an "inkd" slot code (0-23) and its value, in place
//                                of the fixed inkd list
// The balance ranges are the fixed (75, -75).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "source_fields.h"

struct IcColourTableSource {
    struct Balance {
        int32_t code = 0;
        std::array<int16_t, 4> points{};
        std::array<int16_t, 6> curve{};
    };
    uint32_t sampleBits = 8;
    std::array<int16_t, 18> inkd{};
    std::vector<uint8_t> codes;
    int16_t baseGamma = 220;
    uint8_t maxIndex = 3;
    std::vector<uint8_t> inputLevels;         // one a row
    std::vector<std::vector<uint16_t>> rows;  // N levels a row
    int32_t balanceType = -1;                 // -1: no balance record
    std::vector<Balance> balances;            // by code, in the order of `codes`
    int32_t version = 0;                      // 0: no version; 5000 or 5100
    std::vector<std::pair<uint8_t, uint16_t>> inkdCodes;  // version 5100
};

// Index of the total-ink limit in `inkd`.
inline constexpr size_t kIcInkLimitIndex = 11;

bool WriteIcColourTable(const IcColourTableSource& source, std::vector<uint8_t>* block, std::string* error);
Fields IcColourTableFields(IcColourTableSource* source);
