/*
 * Pairs each band function with the ratio mode, bits per dot and ink count it is run at, so that
 * one loop over the table covers 1-bit and 2-bit output with 4 and 8 inks.
 */
#pragma once
// The twelve family-C band drivers with the geometry each runs at, for the tests and benchmarks.

#include <string>

#include "familyC/ht1_drivers_c.h"
#include "test_state.h"

namespace familyC {

// Nothing ties these fields to the function in root, so they must be kept in step by hand:
// 2Bit4x1Ink8 goes with kRatioHQuad, 2 bits and 8 inks.
struct Driver {
    std::string name;
    kernels1_test::BandRoot root;
    Ht1RatioMode ratio;
    int32_t bits;
    int32_t inks;
    bool diffuses;  // false: screening only (mode 3)
};

inline const Driver kDrivers[] = {
    {"1Bit1x1Ink4", Ht1Band1Bit1x1Ink4, kRatioEqual, 1, 4, false},
    {"1Bit1x1Ink8", Ht1Band1Bit1x1Ink8, kRatioEqual, 1, 8, false},
    {"1Bit2x1Ink4", Ht1Band1Bit2x1Ink4, kRatioHDouble, 1, 4, true},
    {"1Bit2x1Ink8", Ht1Band1Bit2x1Ink8, kRatioHDouble, 1, 8, true},
    {"2Bit1x1Ink4", Ht1Band2Bit1x1Ink4, kRatioEqual, 2, 4, true},
    {"2Bit1x1Ink8", Ht1Band2Bit1x1Ink8, kRatioEqual, 2, 8, true},
    {"2Bit1x2Ink4", Ht1Band2Bit1x2Ink4, kRatioVDouble, 2, 4, true},
    {"2Bit1x2Ink8", Ht1Band2Bit1x2Ink8, kRatioVDouble, 2, 8, true},
    {"2Bit2x1Ink4", Ht1Band2Bit2x1Ink4, kRatioHDouble, 2, 4, true},
    {"2Bit2x1Ink8", Ht1Band2Bit2x1Ink8, kRatioHDouble, 2, 8, true},
    {"2Bit4x1Ink4", Ht1Band2Bit4x1Ink4, kRatioHQuad, 2, 4, true},
    {"2Bit4x1Ink8", Ht1Band2Bit4x1Ink8, kRatioHQuad, 2, 8, true},
};

}  // namespace familyC
