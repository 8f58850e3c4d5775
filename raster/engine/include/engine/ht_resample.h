#pragma once
// Resampling of a colour table's lookup grid onto the 64 fixed levels of the method-1 grid. Nodes are
// interpolated tetrahedrally in a domain linearised by the table's dot-gain curve and brought back
// through its inverse; the grey-axis nodes may then come from the table's secondary table.

#include <cstdint>

#include "engine/cm_table.h"

// For every input value its segment in the table's first axis list and its fraction in 1/128.
struct HtToneIndex {
    int32_t segment[256];
    int32_t fraction[256];
    int32_t gridSize;
    int32_t channelCount;
    const uint8_t* samples;
};

// An entry of the inverse dot-gain table: the curve position (1/32 level) and the rise to the next.
struct HtInverseEntry {
    int32_t value;
    int32_t step;
};

// Forward curve and inverse table of a dot-gain pair: false when the inverse cannot be built.
bool HtMakeToneCurve(int32_t start, int32_t end, int32_t forward[256], HtInverseEntry inverse[256]);
// The byte for a curve position with 15 fraction bits.
int32_t HtCurveValueFixed(int32_t position, const HtInverseEntry inverse[256]);

void HtMakeToneIndex(HtToneIndex* index, const CmTable& table);
// All channels of the new node at grid levels (u, v, w).
void HtTetraInterpolate(const HtToneIndex& index, int32_t u, int32_t v, int32_t w, const int32_t forward[256],
                        const HtInverseEntry inverse[256], uint8_t* out);
// Writes levelCount^3 nodes of the table's channel count into grid: 0, 768, or a memory-manager
// status. clearSingleDots turns a 1 in channels 0, 2 and 5 into 0 (the default: tables of more than
// five channels). A curve out, when given, receives the dot-gain curve and its inverse.
int32_t HtResampleGrid(uint8_t* grid, const CmTable& table, const HtToneIndex& index, const uint8_t* levels,
                       int32_t levelCount = 64, int clearSingleDots = -1, int32_t* curveOut = nullptr,
                       HtInverseEntry* inverseOut = nullptr);
