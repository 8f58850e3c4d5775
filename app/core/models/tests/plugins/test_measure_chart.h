#pragma once
// The synthetic chart and printer of the test measuring plug-in, shared with the
// tests that check what the program computes from its readings.
//
// The chart holds paper-white patches and one ramp per channel (device values in
// one channel only). Colours come from the ink-on-paper model the simulated
// devices use: chart channel c is ink kChannelInks[c] on the paper of kMediaId.
// The target colour of a level is what a calibrated printer prints (no dot gain);
// the simulated printer prints every level either on target or with dot gain: the
// printed coverage of a nominal coverage c is c + gain x c x (1 - c), optionally
// capped. An ink never prints darker than its solid: with a gain above 1 the
// coverage is scaled so that its peak is the solid, and the ink turns lighter
// again above the level of that peak, as an over-inked ink does.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "devices/ink_model/ink_model.h"

namespace test_measure {

// The inks of the chart's channels: the shipped model's eight in its order, then
// light light black and a neutral grey.
inline constexpr int32_t kChannelInks[10] = {1, 2, 3, 0, 4, 5, 7, 6, 11, 99};
// The base media whose paper the chart is printed on.
inline constexpr int32_t kMediaId = 15;

inline const devices::ink_model::InkModel& ChannelInk(int32_t channel) {
    static const std::vector<devices::ink_model::InkModel> inks = [] {
        std::vector<devices::ink_model::InkModel> all;
        for (int32_t ink : kChannelInks) all.emplace_back(std::vector<int32_t>{ink}, kMediaId, 0.0);
        return all;
    }();
    return inks[static_cast<size_t>(channel % 10)];
}

inline void CopyLab(const devices::ink_model::Lab& colour, double out[3]) {
    out[0] = colour.L;
    out[1] = colour.a;
    out[2] = colour.b;
}

// The paper white as the instrument reads it without a filter.
inline const double (&PaperWhite())[3] {
    static double white[3];
    static const bool filled = (CopyLab(ChannelInk(0).Paper().noFilter, white), true);
    (void)filled;
    return white;
}
inline const double (&kPaperWhite)[3] = PaperWhite();

// The colour of a printed coverage 0..1 of one channel on the paper.
inline void ColourAtCoverage(int32_t channel, double coverage, double out[3]) {
    CopyLab(ChannelInk(channel).CellColour(&coverage, false), out);
}

// The target colour of a level 0..255 (fractions allowed) of a channel.
inline void TargetColour(int32_t channel, double level, double out[3]) {
    ColourAtCoverage(channel, std::clamp(level / 255.0, 0.0, 1.0), out);
}

// The printed coverage of a level with the given dot gain (0: on target; above 1
// the coverage peaks at the solid and turns back at high levels). A
// darkestCoverage above 0 is the most the ink covers, as for an ink that prints no
// darker.
inline double PrintedCoverage(double level, double dotGain, double darkestCoverage = 0.0) {
    const double c = std::clamp(level / 255.0, 0.0, 1.0);
    const double peak = dotGain > 1.0 ? (1.0 + dotGain) * (1.0 + dotGain) / (4.0 * dotGain) : 1.0;
    const double printed = (c + dotGain * c * (1.0 - c)) / peak;
    return darkestCoverage > 0.0 ? std::min(printed, darkestCoverage) : printed;
}

// The printed colour of a level with the given dot gain (see PrintedCoverage).
inline void PrintedColour(int32_t channel, double level, double dotGain, double out[3],
                          double darkestCoverage = 0.0) {
    ColourAtCoverage(channel, PrintedCoverage(level, dotGain, darkestCoverage), out);
}

// The level a correct correction prints for level v on a printer with a dot gain of
// 0..1: the nominal coverage c with c + gain x c x (1 - c) = v / 255.
inline double CorrectedLevel(double v, double dotGain) {
    const double t = std::clamp(v / 255.0, 0.0, 1.0);
    if (dotGain <= 0.0) return 255.0 * t;
    const double b = 1.0 + dotGain;
    return 255.0 * (b - std::sqrt(b * b - 4.0 * dotGain * t)) / (2.0 * dotGain);
}

// The chart's black inks: their colour changes fastest at the dark end.
inline bool IsBlackInk(int32_t channel) {
    const int32_t ink = kChannelInks[channel % 10];
    return ink == 0 || ink == 6;
}

// The ramp chart: whitePatches patches of paper white first, then for every channel
// the levels 255 x (1..steps) / steps. Patch-major device values.
struct RampChart {
    int32_t patchCount = 0;
    std::vector<int32_t> device;   // patchCount x channels
    std::vector<int32_t> channel;  // the channel of each patch, -1 paper white
    std::vector<double> level;
};

inline RampChart MakeRampChart(int32_t channels, int32_t steps, int32_t whitePatches) {
    RampChart chart;
    chart.patchCount = whitePatches + channels * steps;
    chart.device.assign(static_cast<size_t>(chart.patchCount) * channels, 0);
    for (int32_t p = 0; p < whitePatches; ++p) {
        chart.channel.push_back(-1);
        chart.level.push_back(0.0);
    }
    for (int32_t c = 0; c < channels; ++c) {
        for (int32_t s = 1; s <= steps; ++s) {
            const int32_t level = 255 * s / steps;
            chart.device[chart.channel.size() * channels + c] = level;
            chart.channel.push_back(c);
            chart.level.push_back(level);
        }
    }
    return chart;
}

}  // namespace test_measure
