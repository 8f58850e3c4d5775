#pragma once
// What generation E's pass emission keeps per job beyond the job set-up: the converter context, the
// converters of the job's N and the sub-row count of the page.

#include "rasterconv/convert.h"
#include "rasterconv/convert_e.h"

struct QomaPassStateE {
    QomaConvertContext convert;
    const QomaConverterE* converters;
    QomaConverterState mergeState;  // the base set for the merged-plane converters
    int32_t subRows;
    int32_t skipWindowEnd;  // the end of blank skipping's last window  // W': 1, or the plane code table's width when switching is off
};
