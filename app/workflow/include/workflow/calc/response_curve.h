#pragma once
// A channel's response curve: the CIELAB colour of every sample from a ramp of
// knots, fitted by a polynomial with spline fall-backs where the fit turns back.

#include <cstdint>

#include "workflow/calc/curve_types.h"

namespace workflow {

// Work arrays of BuildResponseCurve for ramps of up to maxKnots knots.
struct CurveWork {
    int32_t maxKnots;
    double* fit;      // 4096 samples: the polynomial fit T
    double* spline;   // 4096 samples: the spline attempt R
    double* pointX;   // maxKnots + 10
    double* pointY;   // maxKnots + 10
    double* knotX;    // maxKnots
    double* knotY;    // maxKnots
    double* m;        // maxKnots
    double* work;     // maxKnots
    uint8_t* flags;   // maxKnots: one per segment (segment k ends at knot k)
    uint8_t* flags2;  // maxKnots
};

// Builds the curve (4096 samples) through n >= 2 knots in ascending device order.
void BuildResponseCurve(const Knot* knots, int32_t n, Lab* curve, const CurveWork& work);

// Least-squares polynomial of degree 7 through count points, evaluated at every
// sample s (x = s / 16) into table.
void PolynomialTable(const double* x, const double* y, int32_t count, double* table);

// Flags every segment between consecutive knots (flags[k] for the segment from
// knot k - 1 to knot k) in which the table turns back by more than 1 against the
// direction of the segment's first step. Returns the number of flagged segments.
int32_t CheckMonotonic(const double* table, const double* knotX, int32_t n, uint8_t* flags);

// y[j] = table at knot j's level.
void GatherKnotValues(const double* table, const double* knotX, int32_t n, double* y);

// Overwrites each flagged segment of the table with a spline through the knots
// around it.
void RefitSegments(double* table, const double* knotX, const double* knotY, int32_t n, const uint8_t* flags,
                   double* m, double* work);

// Replaces the samples strictly inside each flagged segment by the straight line
// between its knot values.
void BridgeSegments(double* table, const double* knotX, const double* knotY, int32_t n, const uint8_t* flags);

}  // namespace workflow
