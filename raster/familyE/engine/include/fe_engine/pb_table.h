#pragma once
// Pipeline B's colour grid: the colour object's table resampled once per job at the fixed tone-grid
// positions on all three axes, by tetrahedral interpolation in the dot-gain domain, with one to three
// packed 32-bit words per node, and the tone table that places an input value on that grid.

#include <cstdint>

#include "fe_engine/pb_colour.h"
#include "fe_engine/pool.h"

namespace familye {

inline constexpr int32_t kToneGridSize = 32;

struct PipelineBToneGrid {
    int32_t tone[256];  // input value -> grid position, 8.8 fixed point
    uint32_t* grid;     // positions^3 entries of entryWords words, node (i, j, k) at (i P + j) P + k
    uint32_t* gridCopy;
};

// Words per grid entry for an ink count: 1 for 1 and 4 inks, 2 for 5-8, 3 for 10, else 0.
int32_t ColourGridEntryWords(int32_t inks);

// 0, 19 (missing input, a position count other than 32 or 64, a colour object that is not a cube of
// one node list, P2 below P1, an inverse dot-gain search past its end, a neutral-axis table of another
// kind or with fewer values than channels) or 25 (ink count does not fit the object's channels).
int32_t ColourTableBuild(PipelineBToneGrid* out, const PipelineBColour* colour, int32_t inkCount,
                         const int32_t* inkIds, int32_t positionCount, EnginePool* pool);

}  // namespace familye
