#pragma once
// A full-width band for the method-1 benchmarks: a photographic-like input line, the dots of a 24-inch
// line at a print mode's resolution, and a band prepared as a group prepares it.

#include <cstdint>

#include "engine/ht1_state.h"
#include "kernels1/ht1_blocks.h"
#include "test_state.h"

namespace kernels1_bench {

using kernels1_test::BandInput;
using kernels1_test::TestState;

// A photographic-like band: smooth ramps with fine texture, so that uniform and detailed steps mix.
inline BandInput Image(int32_t width) {
    BandInput in;
    for (int32_t l = 0; l < 2; ++l) {
        for (int32_t x = 0; x < width; ++x) {
            const auto r = static_cast<uint8_t>(x * 255 / width);
            const auto g = static_cast<uint8_t>(128 + ((x * 7 + l * 3) % 61) - 30);
            const auto b = static_cast<uint8_t>(255 - (x / 97) % 256);
            in.colour[l].insert(in.colour[l].end(), {r, g, b});
            in.tags[l].push_back(x % 512 < 400 ? 85 : 0);
        }
    }
    return in;
}

// Dots of a 24-inch line at the print mode's horizontal resolution: 720 dpi at equal resolutions and
// at V = 2H, 1440 (two bits) or 2880 (one bit) at H = 2V, 2880 at H = 4V.
inline int32_t LineDots(Ht1RatioMode ratio, int32_t bits) {
    if (ratio == kRatioEqual || ratio == kRatioVDouble) return 24 * 720;
    if (ratio == kRatioHDouble && bits == 2) return 24 * 1440;
    return 24 * 2880;
}

// One band prepared as a group prepares it: zones clipped to the whole line and the step words of
// the input stage, so that a single routine can run over them.
struct Prepared {
    TestState t;
    BandInput in;
    Ht1Zone zones[5];

    Prepared(int32_t width, Ht1RatioMode ratio, int32_t bits, int32_t inks)
        : t(width, ratio, bits, 1, inks), in(Image(width)) {
        t.SetGradientGrid();
        Ht1State* s = t.state();
        s->startX = 0;
        s->bandWidth = width;
        s->endX = width;
        kernels1::Ht1SetupZones(s);
        kernels1::Ht1ClipZones(s, zones, 0);
        Convert();
    }
    int32_t Convert() {
        const uint8_t* lines[4] = {in.colour[0].data(), in.colour[1].data(), in.tags[0].data(),
                                   in.tags[1].data()};
        Ht1State* s = t.state();
        return t.inks() == 4 ? kernels1::Ht1ConvertInput2Bit4(s, 0, 0, lines)
                             : kernels1::Ht1ConvertInput2Bit8(s, 0, 0, lines);
    }
    kernels1::Ht1PlaneArgs Plane(int32_t p) {
        Ht1State* s = t.state();
        kernels1::Ht1PlaneArgs args{};
        args.lineKind = 1;
        args.bandZones = zones;
        args.tables = &s->dotTables[kernels1::kHt1PlaneSlot[p]];
        args.matrixOffset = -4;
        args.stepWords = s->prepBuffers[1 + p];
        args.stepFlags = s->prepBuffers[0];
        args.lines[0] = t.Plane(0, p);
        args.lines[1] = t.Plane(1, p);
        return args;
    }
};

}  // namespace kernels1_bench
