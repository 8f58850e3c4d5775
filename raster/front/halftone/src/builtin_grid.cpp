/*
 * Builds a colour table in memory. In its grid the first three channels each follow one axis, from
 * 14 x 8 = 112 at node 0 down to 0 at node 8; the channels after them stay 0.
 */
#include "builtin_grid.h"

#include <new>

namespace {

constexpr uint8_t kLevels[9] = {0, 31, 62, 93, 124, 155, 186, 217, 255};
constexpr int32_t kNodes = 9;
constexpr int32_t kStep = 14;  // ink amount per node step away from white

}  // namespace

std::unique_ptr<BuiltinGrid> MakeBuiltinGrid(int outputType) {
    std::unique_ptr<BuiltinGrid> grid(new (std::nothrow) BuiltinGrid);
    if (!grid) return nullptr;
    CmTable& t = grid->table;
    const bool sixInks = outputType == 3;
    t.tableType = sixInks ? 3 : 1;
    t.channelCount = sixInks ? 6 : 4;
    t.dotGainStart = 250;
    t.dotGainEnd = 100;
    t.gridSizes[0] = t.gridSizes[1] = t.gridSizes[2] = kNodes;
    t.gridSizes[3] = 1;
    for (int32_t axis = 0; axis < 3; ++axis) {
        for (int32_t i = 0; i < kNodes; ++i) t.breakpoints[axis][i] = kLevels[i];
    }
    for (int32_t i = 0; i < 256; ++i) t.blackCurve[i] = static_cast<uint8_t>(255 - i);
    t.htId = 200;
    grid->cells.reserve(static_cast<size_t>(kNodes * kNodes * kNodes * t.channelCount));
    for (int32_t a = 0; a < kNodes; ++a) {
        for (int32_t b = 0; b < kNodes; ++b) {
            for (int32_t c = 0; c < kNodes; ++c) {
                for (int32_t index : {a, b, c})
                    grid->cells.push_back(static_cast<uint8_t>(kStep * (8 - index)));
                // One zero for four channels, three for six, so each node takes exactly
                // channelCount bytes.
                grid->cells.resize(grid->cells.size() + t.channelCount - 3, 0);
            }
        }
    }
    // The table borrows the vector's storage: growing cells later, or copying the struct, can
    // leave this pointer at other bytes.
    t.grid = grid->cells.data();
    return grid;
}
