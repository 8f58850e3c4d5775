#include "workflow/calc/nearest_match.h"

#include <cmath>

namespace workflow {

double LabDistance(const Lab& a, const Lab& b) {
    const double dl = a.v[0] - b.v[0];
    const double da = a.v[1] - b.v[1];
    const double db = a.v[2] - b.v[2];
    return std::sqrt(dl * dl + da * da + db * db);
}

double NearestMatch(const Lab* target, const Lab* measured, int32_t* table, int32_t lastSample) {
    table[0] = 0;
    table[1] = 1;
    double sum = 0.0;
    for (int32_t b = 2; b < kCurveSamples; ++b) {
        double best = 1000.0;
        int32_t answer = 1;
        for (int32_t i = 1; i < kCurveSamples; ++i) {
            const double distance = LabDistance(target[b], measured[i]);
            if (distance < best) {
                best = distance;
                answer = i;
            }
        }
        table[b] = answer;
        sum += answer > lastSample ? LabDistance(target[b], measured[lastSample]) : best;
    }
    return sum / (kCurveSamples - 2);
}

}  // namespace workflow
