#pragma once
// The hand-held instrument's device object: the measuring core with the hand-held
// instrument's names, its generation probe and its measurement.

#include "measure/core/measure_device.h"

inline constexpr PlugInTraits kHandHeldTraits = {"OXTRi1", "Eye-One", "i1.tif", "eye-one", 1};

class CHandHeld : public CEyeOne {
public:
    explicit CHandHeld(std::string moduleFolder = {}) : CEyeOne(kHandHeldTraits, std::move(moduleFolder)) {}

    int Measure(XCR_PARAM* param) override;

protected:
    int ProbeGeneration() override;

private:
    int MeasureSheet(XCR_PARAM* param, bool simulation);
};
