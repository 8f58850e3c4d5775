// Colour-code rows and density offsets of generation E.

#include "features_e.h"

#include <algorithm>

// The first match wins when two planes share the code. The result goes to Page_FillColourCodes as
// its `repeatPlane`, where -1 equals no plane index.
int32_t Page_FindRepeatPlane(const QomaHeadTable* head, int32_t planeCount, const uint8_t* colourCodes) {
    if (!head->repeatPlanePresent) return -1;
    for (int32_t p = 0; p < planeCount; ++p)
        if (colourCodes[p] == head->repeatPlaneCode) return p;
    return -1;
}

void Page_FillColourCodes(const QomaHeadTable* head, int32_t planeCount, const uint8_t* colourCodes,
                          const int32_t* weaveIndex, int32_t subRows, int32_t repeatPlane, int32_t width,
                          uint8_t* rows) {
    // The width test keeps k below planeCodeWidth, so a plane's codes cannot run into the next
    // plane's row of the table.
    const bool table = head->planeCodeTablePresent && head->planeCodes != nullptr && subRows > 1 &&
                       subRows <= head->planeCodeWidth;
    for (int32_t p = 0; p < planeCount; ++p) {
        uint8_t* row = rows + static_cast<int64_t>(p) * width;
        // A plane missing from the weave plane list has no row in the plane code table.
        const bool inTable = table && weaveIndex[p] >= 0 && weaveIndex[p] < head->weavePlaneCount;
        int32_t k = 0;
        for (int32_t j = 0; j < width; ++j) {
            // This test comes first and reads the code just stored, so the row must be filled left
            // to right. A replacement does not advance k: with sub-row codes 5, 6, trigger 5 and
            // replacement 9 the row starts 5, 9, 6. Repeat codes go by j instead, so the one under
            // a replacement is dropped.
            if (head->dotSwitchPresent && j > 0 && row[j - 1] == head->dotSwitchTrigger) {
                row[j] = head->dotSwitchReplacement;
            } else if (p == repeatPlane && j < head->repeatCount) {
                row[j] = head->repeatCodes[j];
            } else if (inTable && k < subRows) {
                row[j] = head->planeCodes[static_cast<int64_t>(weaveIndex[p]) * head->planeCodeWidth + k++];
            } else {
                row[j] = j > 0 ? kQomaNoCode : colourCodes[p];
            }
        }
    }
}

void Page_FillMonoCodes(const QomaHeadTable* head, int32_t blackWeaveIndex, uint8_t blackCode, int32_t width,
                        uint8_t* row) {
    // Without a table w is 0, which closes the first branch below. Columns at or past w fall
    // through to the monochrome codes or to no code.
    const int32_t w = head->planeCodeTablePresent ? head->planeCodeWidth : 0;
    for (int32_t i = 0; i < width; ++i) {
        if (w >= 2 && blackWeaveIndex >= 0 && blackWeaveIndex < head->weavePlaneCount && i < w)
            row[i] = head->planeCodes[static_cast<int64_t>(blackWeaveIndex) * w + i];
        else if ((head->switchFlags & 4) != 0 && i < head->monoCodeCount)
            row[i] = head->monoCodes[i];
        else
            row[i] = i == 0 ? blackCode : kQomaNoCode;
    }
}

int32_t Density_PlaneOffsets(const QomaDensityBlock* block, int32_t q, int32_t width, int32_t nozzlesPerPlane,
                             int32_t* sort, int32_t* lower, int32_t* upper) {
    if (nozzlesPerPlane <= 0 || width <= 0) return kQomaDensityWithoutOffsets;
    const int64_t need = block->upperThreshold / 100;
    // k is rounded up: a threshold of 40000 needs 400, and 180 nozzles per plane give k = 3. With
    // 8 offsets the results are then sort[2] and sort[5].
    const int64_t k = need <= nozzlesPerPlane ? 1 : (need + nozzlesPerPlane - 1) / nozzlesPerPlane;
    if (k > width) return kQomaDensityWithoutOffsets;
    const uint32_t* offsets = block->offsets + static_cast<int64_t>(q) * width;
    // Sorting works on the caller's scratch copy, as the block's offsets must keep their order.
    for (int32_t j = 0; j < width; ++j) sort[j] = static_cast<int32_t>(offsets[j]);
    std::sort(sort, sort + width);
    *lower = sort[k - 1];
    *upper = sort[width - k];
    return kQomaOk;
}
