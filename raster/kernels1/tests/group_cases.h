#pragma once
// Every method-1 group built, with what its tests need to know of it.

#include <algorithm>
#include <string>
#include <vector>

#include "kernels1/ht1_groups.h"
#include "test_state.h"

namespace kernels1_test {

struct GroupCase {
    std::string name;
    BandRoot root;
    Ht1RatioMode ratio;
    int32_t bits;
    int32_t inks;
    std::vector<int32_t> modes;     // the halftone modes the band check admits
    std::vector<int32_t> diffused;  // the planes diffused in mode 1
    bool drawAtEntry;               // the diffusion takes a random word at entry
    // In blocks up to this sum the small layer marks its dots without looking at the medium ones,
    // so a small dot on a medium dot makes a large one.
    int32_t smallOverMediumTo = 0;

    bool Diffused(int32_t mode, int32_t plane) const {
        return mode == 1 && std::find(diffused.begin(), diffused.end(), plane) != diffused.end();
    }
};

inline const GroupCase kGroupCases[] = {
    {"OneBitEqual4", kernels1::Ht1Band1Bit1x1Ink4, kRatioEqual, 1, 4, {3}, {}, false},
    {"TwoBitEqual4", kernels1::Ht1Band2Bit1x1Ink4, kRatioEqual, 2, 4, {1, 3}, {0, 1}, true},
    {"OneBitEqual8", kernels1::Ht1Band1Bit1x1Ink8, kRatioEqual, 1, 8, {3}, {}, false},
    {"TwoBitEqual", kernels1::Ht1Band2Bit1x1Ink8, kRatioEqual, 2, 8, {1, 3}, {4, 5, 6}, false},
    {"OneBitWide", kernels1::Ht1Band1Bit2x1Ink8, kRatioHDouble, 1, 8, {1, 3}, {4, 5, 6}, false},
    {"TwoBitWide", kernels1::Ht1Band2Bit2x1Ink8, kRatioHDouble, 2, 8, {1, 3}, {4, 5, 6}, false},
    {"TwoBitTall4", kernels1::Ht1Band2Bit1x2Ink4, kRatioVDouble, 2, 4, {1, 3}, {0, 1}, true, 1280},
    {"TwoBitTall", kernels1::Ht1Band2Bit1x2Ink8, kRatioVDouble, 2, 8, {1, 3}, {4, 5, 6}, true, 1280},
    {"OneBitWide4", kernels1::Ht1Band1Bit2x1Ink4, kRatioHDouble, 1, 4, {1, 3}, {0, 1}, false},
    {"TwoBitWide4", kernels1::Ht1Band2Bit2x1Ink4, kRatioHDouble, 2, 4, {1, 3}, {0, 1}, true},
    {"TwoBitWidest4", kernels1::Ht1Band2Bit4x1Ink4, kRatioHQuad, 2, 4, {1, 3}, {0, 1}, false},
    {"TwoBitWidest", kernels1::Ht1Band2Bit4x1Ink8, kRatioHQuad, 2, 8, {1, 3}, {4, 5, 6}, false},
};

}  // namespace kernels1_test
