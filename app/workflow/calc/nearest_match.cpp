/*
 * Fills a correction table by searching, for each target sample from 2 up, the measured sample
 * with the smallest CIE 1976 colour difference, and reports the mean distance and the largest one
 * beyond the measured reach.
 */
#include "workflow/calc/nearest_match.h"

#include <algorithm>
#include <cmath>

#include "common/colour_difference.h"

namespace workflow {

double LabDistance(const Lab& a, const Lab& b) {
    return DeltaE1976(a.v, b.v);
}

MatchResult NearestMatch(const Lab* target, const Lab* measured, int32_t* table, int32_t searchEnd,
                         int32_t lastSample) {
    // The darkest colour within reach: the searched sample farthest from the white.
    int32_t farthest = 1;
    double reach = -1.0;
    for (int32_t i = 1; i <= searchEnd; ++i) {
        const double distance = LabDistance(measured[i], measured[0]);
        if (distance > reach) {
            reach = distance;
            farthest = i;
        }
    }
    const int32_t reachEnd = std::min(farthest, lastSample);

    // These two entries are fixed and stay out of the sum, hence the divisor kCurveSamples - 2.
    table[0] = 0;
    table[1] = 1;
    double sum = 0.0;
    double shortfall = 0.0;
    for (int32_t b = 2; b < kCurveSamples; ++b) {
        // If nothing is closer than 1000, the answer stays 1; among equals the lowest sample wins.
        double best = 1000.0;
        int32_t answer = 1;
        for (int32_t i = 1; i <= searchEnd; ++i) {
            const double distance = LabDistance(target[b], measured[i]);
            if (distance < best) {
                best = distance;
                answer = i;
            }
        }
        table[b] = answer;
        // The caller cuts such entries back, so the distance is taken to the colour really used.
        const double counted = answer > lastSample ? LabDistance(target[b], measured[lastSample]) : best;
        sum += counted;
        // A target whose nearest colour is the darkest one lies beyond reach.
        if (b <= kLastLevelSample && answer >= reachEnd) shortfall = std::max(shortfall, counted);
    }
    return {sum / (kCurveSamples - 2), shortfall};
}

}  // namespace workflow
