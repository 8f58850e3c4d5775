#pragma once
// The chart-image record: a measuring plug-in describes its chart in it (make-chart
// operation) and the program completes and renders it. The record carries a
// pointer, so it keeps the field order of its contract with native pointer width;
// the item layouts are read by the chart rendering.

#include <cstdint>

inline constexpr int kChartPathSize = 1024;

struct CHART_TIFF_INFO {
    char basePath[kChartPathSize];    // the canvas image
    char outputPath[kChartPathSize];  // filled by the program before rendering
    uint16_t scaleX;                  // magnification of the canvas (1 = none)
    uint16_t scaleY;
    uint16_t growFlag;  // 1: the canvas grows to take items that reach beyond it
    int32_t itemBytes;  // total bytes of the item list
    uint8_t* items;     // the item list: items chained by next-item offsets
};
