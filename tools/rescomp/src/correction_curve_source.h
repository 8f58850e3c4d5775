#pragma once
// The correction curves of the text-configured colour engine (the resource a header row's INK-ID
// names when the printer's id rows are given): one list of input levels and a family of output
// columns over it, from a readable source.
//
// Source (after "kind correction-curves"):
//   inputs X0 X1 ...             the input levels, rising
//   column Y0 Y1 ...             one statement a column: its output at each input level

#include <cstdint>
#include <string>
#include <vector>

#include "source_fields.h"

struct CorrectionCurveSource {
    std::vector<uint16_t> inputs;
    std::vector<std::vector<uint16_t>> columns;
};

bool WriteCorrectionCurves(const CorrectionCurveSource& source, std::vector<uint8_t>* block,
                           std::string* error);
Fields CorrectionCurveFields(CorrectionCurveSource* source);
