#pragma once
// The scanning table's device object: the measuring core with the table's names,
// the instrument-generation probe of the hand-held, and its measurement: register
// the chart's corners, scan it row by row, check its identification and show the
// result.

#include "measure/core/measure_device.h"

inline constexpr PlugInTraits kTableTraits = {"OXTRi1iO", "Eye-One iO", "i1iO.tif", "eye-one", 1};

class CEyeOneiO : public CEyeOne {
public:
    explicit CEyeOneiO(std::string moduleFolder = {}) : CEyeOne(kTableTraits, std::move(moduleFolder)) {}

    int Measure(XCR_PARAM* param) override;

protected:
    int ProbeGeneration() override;

private:
    int MeasureChart(XCR_PARAM* param, bool simulation);
};
