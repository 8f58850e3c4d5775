// Pass positions inside a weave section: pass i stands at the first position plus whole rounds of
// feeds plus the feeds of the steps it has taken in its round, and uses the step's nozzle range and
// the cyclic phase values.

#include <cstdint>

#include "rasterconv/pass_plan.h"
#include "weave_math.h"

int32_t Weave_SectionStep(const QomaSection* section, int32_t i) {
    return WeaveMod(static_cast<int64_t>(i) + section->feedStart, section->feedCount);
}

int32_t Weave_SectionRow(const QomaSection* section, int32_t i) {
    const int32_t f = section->feedCount;
    int64_t row = section->first + static_cast<int64_t>(i / f) * section->cycleFeed;
    for (int32_t j = 0; j < i % f; ++j)
        row += section->feeds[WeaveMod(static_cast<int64_t>(section->feedStart) + j, f)];
    return WeaveClampRow(row);
}

int32_t Weave_SectionPhaseA(const QomaSection* section, int32_t i) {
    return section->phaseA[WeaveMod(static_cast<int64_t>(i) + section->phaseAStart, section->phaseACount)];
}

int32_t Weave_SectionPhaseB(const QomaSection* section, int32_t i) {
    return section->phaseB[WeaveMod(static_cast<int64_t>(i) + section->phaseBStart, section->phaseBCount)];
}
