/*
 * Rounds halves away from zero: 1.25 at 1 decimal becomes 125, 12.5, 13 and finally 1.3.
 */
#include "common/rounding.h"

#include <cmath>

double RoundDecimal(double value, int decimals) {
    double scaled = value;
    for (int i = 0; i <= decimals; ++i) scaled *= 10.0;
    scaled = std::trunc(scaled) / 10.0;
    scaled += value >= 0.0 ? 0.5 : -0.5;
    scaled = std::trunc(scaled);
    for (int i = 0; i < decimals; ++i) scaled /= 10.0;
    return scaled;
}
