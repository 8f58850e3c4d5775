/*
 * Range checks for the numeric fields of a job record; strict profiles accept fewer codes.
 */
#include "joblayer/job_ranges.h"

#include "plugin/job_limits.h"

namespace joblayer {

namespace {

// h_res / v_res - 1 of the resolutions the print modes offer (720 to 2880 dpi either way).
bool ConversionCode(int32_t conversion, bool strictCodes) {
    // For example, 1440 by 720 dpi gives 1 and 2880 by 720 gives 3.
    switch (conversion) {
        case -1:
            return !strictCodes;
        case 0:
        case 1:
        case 3:
        case 7:
            return true;
        default:
            return false;
    }
}

// Both ends are allowed.
bool MarginInRange(int32_t millimetres) {
    return millimetres >= 0 && millimetres <= plugin::kMostMarginMm;
}

}  // namespace

// Strict checking additionally refuses an expand of 0 and a conversion of -1.
bool JobValuesInRange(const PRNFILE_INFO& info, bool strictCodes) {
    if (info.expand > plugin::kMostExpand || (strictCodes && info.expand == 0)) return false;
    if (!ConversionCode(info.hConversion, strictCodes)) return false;
    return MarginInRange(info.topMargin) && MarginInRange(info.leftMargin);
}

}  // namespace joblayer
