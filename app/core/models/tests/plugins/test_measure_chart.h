#pragma once
// The synthetic chart and printer of the test measuring plug-in, shared with the
// tests that check what the program computes from its readings.
//
// The chart holds paper-white patches and one ramp per channel (device values in
// one channel only). The target colour of a channel at a level runs in a straight
// line from the paper white to the channel's solid colour. The simulated printer
// either prints every level on target, or with dot gain: the printed coverage of a
// nominal coverage c is c + gain x c x (1 - c), optionally capped.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace test_measure {

inline constexpr double kPaperWhite[3] = {95.0, 0.5, -2.0};

// The solid colour of a channel (cyan, magenta, yellow, black and further inks).
inline void SolidColour(int32_t channel, double out[3]) {
    static constexpr double kSolids[10][3] = {{55.0, -37.0, -50.0}, {48.0, 74.0, -3.0},   {89.0, -5.0, 93.0},
                                              {16.0, 0.0, 0.0},     {66.0, -25.0, -25.0}, {65.0, 40.0, -5.0},
                                              {30.0, 1.0, 1.0},     {60.0, 60.0, 60.0},   {50.0, -60.0, 30.0},
                                              {40.0, 20.0, -60.0}};
    for (int i = 0; i < 3; ++i) out[i] = kSolids[channel % 10][i];
}

// The colour of a coverage 0..1 of one channel on the paper.
inline void ColourAtCoverage(int32_t channel, double coverage, double out[3]) {
    double solid[3];
    SolidColour(channel, solid);
    for (int i = 0; i < 3; ++i) out[i] = kPaperWhite[i] + (solid[i] - kPaperWhite[i]) * coverage;
}

// The target colour of a level 0..255 (fractions allowed) of a channel.
inline void TargetColour(int32_t channel, double level, double out[3]) {
    ColourAtCoverage(channel, level / 255.0, out);
}

// The printed colour of a level with the given dot gain (0: on target; above 1 the
// ink turns back at high levels). A darkestCoverage above 0 is the most the ink
// covers, as for an ink that prints no darker.
inline void PrintedColour(int32_t channel, double level, double dotGain, double out[3],
                          double darkestCoverage = 0.0) {
    const double c = level / 255.0;
    const double printed = c + dotGain * c * (1.0 - c);
    ColourAtCoverage(channel, darkestCoverage > 0.0 ? std::min(printed, darkestCoverage) : printed, out);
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
