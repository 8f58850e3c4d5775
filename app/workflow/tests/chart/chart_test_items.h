/*
 * Builds chart items measured in pixels with small fixed values and packs them into the byte list
 * that ChartItemWalker reads. ItemList appends its arguments in order, noting where each one
 * starts, and links them only after the last is in place, since a next offset needs the start of
 * the item that follows.
 */
#pragma once
// Small chart items for the compositor and item-list tests.

#include <string>
#include <vector>

#include "common/chart_items.h"

namespace workflow::test {

inline ChartPatchBlock PatchBlock(uint16_t runLength, int32_t count, uint16_t samples) {
    ChartPatchBlock block;
    block.runLength = runLength;
    block.patchCount = count;
    block.sizeUnit = kChartUnitPixels;
    block.startUnit = kChartUnitPixels;
    block.patchWidth = 2;
    block.patchHeight = 2;
    block.fill = 1;
    block.runsAreRows = 1;
    block.valueCount = samples;
    // Patch p, sample s holds 10 * (p + 1) + s: patch 0 is 10, 11, 12, 13, so a swapped patch or
    // sample shows in the value.
    for (int32_t p = 0; p < count; ++p)
        for (uint16_t s = 0; s < samples; ++s) block.values.push_back(10 * (p + 1) + s);
    return block;
}

inline ChartText Text(const std::string& text) {
    ChartText item;
    item.fontSize = 10;
    item.startUnit = kChartUnitPixels;
    item.boxUnit = kChartUnitPixels;
    item.boxWidth = -1;
    item.boxHeight = -1;
    item.valueCount = 4;
    item.text = text;
    return item;
}

inline ChartPicture Picture(const std::string& path, double x, double y) {
    ChartPicture item;
    item.unit = kChartUnitPixels;
    item.x = x;
    item.y = y;
    item.path = path;
    return item;
}

// A list of the given items, chained in order.
template <typename... Items>
std::vector<uint8_t> ItemList(const Items&... items) {
    std::vector<uint8_t> list;
    std::vector<size_t> starts;
    ((starts.push_back(list.size()), AppendChartItem(list, items)), ...);
    LinkChartItems(list, starts);
    return list;
}

}  // namespace workflow::test
