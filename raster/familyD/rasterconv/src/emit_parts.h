#pragma once
// The pieces of a pass that both generations' emitters use: the data extent of a plane over the marked
// nozzles, the row length sent, the feed written once per pass, the compression choice and one block.

#include <climits>
#include <cstdint>

#include "job.h"
#include "page_flow.h"

namespace emit {

struct Extent {
    int32_t left = INT32_MAX;
    int32_t right = INT32_MAX;
    bool any = false;
    void Widen(int32_t l, int32_t r) {
        if (l < left) left = l;
        if (r < right) right = r;
        any = true;
    }
};

bool Edges(const QomaJob* job, int32_t row, int32_t plane, int32_t* left, int32_t* right);
int32_t NozzleRow(const QomaPass* pass, int32_t pitch, int32_t k);
// The data extent of a plane: widens `extent` over the marked nozzles first, first + step, ... below
// `nozzles` that carry data in `plane`.
void Pass_ScanEdges(const QomaJob* job, const QomaPass* pass, int32_t pitch, int32_t plane, int32_t first,
                    int32_t step, int32_t nozzles, Extent* extent);
// The row length sent for `count` ring bytes; `pad` receives the band byte to clear after each
// conversion, or -1.
int32_t RowLength(const QomaJob* job, int32_t count, int32_t* pad);
bool WriteFeedOnce(QomaJob* job, bool* fed, int32_t* code);
bool AskCompression(QomaJob* job, const QomaPass* pass, int32_t pitch, int32_t plane, int32_t first,
                    int32_t step, int32_t nozzles, const QomaHPosition& at);
// The table index of the pass's phase A, checked against the phases the shift tables hold.
bool PhaseOf(const QomaJob* job, const QomaPass* pass, int32_t* phase);

}  // namespace emit
