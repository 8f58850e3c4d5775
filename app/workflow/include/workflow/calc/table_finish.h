#pragma once
// From a channel's 4096-sample table to the 256 entries of the file, with the
// dark end straightened where it turns back or jumps.

#include <cstdint>

#include "workflow/calc/curve_types.h"

namespace workflow {

// Largest step between neighbouring entries that the dark end keeps: 256 x 16 x 6 / 255.
inline constexpr int32_t kTailStepLimit = 256 * 16 * 6 / 255;
inline constexpr int32_t kTailSearchStart = 130;

// Least-squares line y = a + b x through n points.
void LinearRegression(const double* x, const double* y, int32_t n, double& a, double& b);

// Finds the first level k from 130 on whose step from k - 1 falls or reaches 96
// and refits the tail from there (not when k is 255). Returns k, or 0 when the
// table needs nothing.
int32_t LimitTailSteps(int32_t entry[256]);

// Replaces the entries from k - 3 on by a blend into a line fitted to the last
// levels; false (table unchanged) when memory runs out.
bool TailRefit(int32_t entry[256], int32_t k);

// Every 16th sample of the table, the tail limited, as the file's entries: 0 to
// lastEntry (4080, or the darkest level a turning-back ink reaches, which the
// straightened tail must not pass either).
void FinishTable(const int32_t* table, uint16_t out[256], int32_t lastEntry = kLastLevelSample);

}  // namespace workflow
