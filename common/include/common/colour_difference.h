#pragma once
// The CIE 1976 colour difference: the distance of two CIELAB colours (L*, a*, b*).

#include <cmath>

inline double DeltaE1976(const double first[3], const double second[3]) {
    const double dL = first[0] - second[0], da = first[1] - second[1], db = first[2] - second[2];
    return std::sqrt(dL * dL + da * da + db * db);
}
