/*
 * Walks the input as an item list and returns 1 only when the walk stops with an unexpected code.
 */
#include "chart_item_fuzz.h"

#include <climits>

#include "common/chart_items.h"

int FuzzChartItemWalk(const uint8_t* data, size_t size) {
    if (size > INT32_MAX) return 0;
    ChartItemWalker walker(data, static_cast<int32_t>(size));
    ChartItem item;
    int result = 0;
    while ((result = walker.Next(item)) == 1) {
    }
    return result == 0 || result == kChartBadItem ? 0 : 1;
}
