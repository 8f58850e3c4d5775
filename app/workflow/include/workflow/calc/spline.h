#pragma once
// The natural cubic spline (second derivative 0 at both end knots).

#include <cstdint>

namespace workflow {

// Fills m with the spline's second derivatives divided by 6, one per knot. work
// holds n doubles. Knots must ascend; equal ones give no sensible curve.
void SplineSetup(const double* x, const double* y, int32_t n, double* m, double* work);

// The spline at x; beyond the end knots the end segments continue.
double SplineValue(const double* x, const double* y, const double* m, int32_t n, double at);

// Samples the spline through the knots at every 1/16 level into a 4096-sample
// table: from the first knot's level to the last knot's level + 15/16. m and work
// hold n doubles each. The samples below and above take the nearest sampled value.
void SplineTable(const double* x, const double* y, int32_t n, double* table, double* m, double* work);

}  // namespace workflow
