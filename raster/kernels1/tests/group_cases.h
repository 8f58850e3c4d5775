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
};

}  // namespace kernels1_test
