#pragma once
// CIEDE2000 colour difference, for judging how close a corrected print comes to
// its target.

#include <lcms2.h>

namespace workflow::test {

inline double DeltaE2000(const double a[3], const double b[3]) {
    const cmsCIELab first{a[0], a[1], a[2]};
    const cmsCIELab second{b[0], b[1], b[2]};
    return cmsCIE2000DeltaE(&first, &second, 1.0, 1.0, 1.0);
}

}  // namespace workflow::test
