#pragma once
// The line ring: the most recent raster rows of every stored plane, with the byte edges of their data
// and one flag word per row that tells which stored planes carry data on it.

#include <cstdint>

#include "rasterconv/qoma.h"

inline constexpr int kQomaMaxPlanes = 16;

struct QomaPageShape {
    int32_t bytesPerRow;
    int32_t planeCount;
};

struct QomaLineRing {
    const QomaCallbacks* callbacks;
    QomaPageShape page;
    uint8_t* rows[kQomaMaxPlanes];
    int32_t* leftEdges[kQomaMaxPlanes];
    int32_t* rightEdges[kQomaMaxPlanes];
    int32_t height;
    int32_t stride;
    int32_t leftRoom;
    int32_t rightRoom;
    int16_t* flags;
    int16_t colourMask;
    uint8_t planeFilter;
    int16_t planeSet;
    int32_t gapLength;
};

int32_t LineRing_New(const QomaCallbacks* callbacks, QomaPageShape page, int32_t height, int32_t stride,
                     QomaLineRing** ring);
void LineRing_Delete(QomaLineRing* ring);
void LineRing_StartPage(QomaLineRing* ring, int32_t leftRoom, uint8_t planeFilter, int16_t planeSet,
                        int16_t colourMask, int32_t gapLength);
int16_t LineRing_PutRow(QomaLineRing* ring, int32_t row, int32_t planeStride, const uint8_t* line);
void LineRing_ClearRow(QomaLineRing* ring, int32_t row);
uint8_t* LineRing_RowAddress(const QomaLineRing* ring, int32_t row, int32_t plane);
bool LineRing_GetEdges(const QomaLineRing* ring, int32_t row, int32_t plane, int32_t* left, int32_t* right);
int32_t LineRing_FindNonEmpty(const QomaLineRing* ring, int32_t start, int32_t count);
int32_t LineRing_FindMasked(const QomaLineRing* ring, int32_t start, int32_t count);
int32_t LineRing_FindGap(const QomaLineRing* ring, int32_t start, int32_t count);
// The first row in [max(start, 0), start + count) with colour, or the row before it when that one
// carries black; -1 when none.
int32_t LineRing_FindColourStart(const QomaLineRing* ring, int32_t start, int32_t count);
// The first row of a gap run: a stretch without colour of more than the gap length whose black rows
// print in fewer passes in monochrome than in colour (window: rows a colour pass covers; pitch: the
// nozzle pitch); -1 when the first stretch long enough does not qualify or the rows end first.
int32_t LineRing_FindGapRun(const QomaLineRing* ring, int32_t start, int32_t count, int32_t window,
                            int32_t pitch);
// Adds 1 to counters[v] for the dot value v (1 or 2 bits) at pixel x of every listed row that is not
// negative and carries data in `plane`.
void LineRing_CountDots(const QomaLineRing* ring, int32_t plane, int32_t bitsPerDot, int32_t x,
                        const int32_t* rows, int32_t rowCount, int32_t* counters);
int32_t LineRing_CountEmpty(const QomaLineRing* ring, int32_t start, int32_t count, int32_t plane);
int32_t LineRing_DataSize(const QomaLineRing* ring);
int32_t LineRing_MemorySize(const QomaLineRing* ring);
