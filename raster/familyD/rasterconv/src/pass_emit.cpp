// The pass emitters: the feed to the pass, and for every plane with ink in it the horizontal position,
// the raster header, one row per nozzle and a carriage return.

#include <climits>

#include "emit_parts.h"
#include "page_flow.h"

namespace emit {


// Writes the current pass of the planner to the command output, plane by plane. The three
// Pass_Emit functions fetch the pass, scan the extent of its data, and send a block for each plane
// or slot that has any; the feed goes out once, ahead of the first block, so an empty pass writes
// nothing. EmitBlock serves the standard and shifted forms, while the paired form merges several
// planes into one row itself. Row data is reached through Job_RowData, which turns away rows
// outside the ring, and such nozzles are sent as blank rows.
bool Edges(const QomaJob* job, int32_t row, int32_t plane, int32_t* left, int32_t* right) {
    if (Job_RowData(job, row, plane) == nullptr) return false;
    return LineRing_GetEdges(job->lineRing, row, plane, left, right);
}

// With headRow 10 and pitch 4, nozzle 3 lies on row 22. The result may fall before the page or
// past the rows received; Job_RowData rejects those.
int32_t NozzleRow(const QomaPass* pass, int32_t pitch, int32_t k) {
    return pass->headRow + k * pitch;
}

// The data extent of a plane: widens `extent` over the marked nozzles first, first + step, ... below
// `nozzles` that carry data in `plane`.
void Pass_ScanEdges(const QomaJob* job, const QomaPass* pass, int32_t pitch, int32_t plane, int32_t first,
                    int32_t step, int32_t nozzles, Extent* extent) {
    // The extent is not reset here, so a caller can gather several planes into one, as
    // Pass_EmitPaired does with the shared plane.
    for (int32_t k = first; k < nozzles; k += step) {
        int32_t l = 0, r = 0;
        if (pass->markings[k] != 0 && Edges(job, NozzleRow(pass, pitch, k), plane, &l, &r)) extent->Widen(l, r);
    }
}

// The row length sent for `count` ring bytes: whole output bytes, the partial byte, and a pad byte to an
// even length. `pad` receives the band byte to clear after each conversion, or -1.
int32_t RowLength(const QomaJob* job, int32_t count, int32_t* pad) {
    // 20 ring bytes at 2 per output byte with a partial byte give 11, so byte 11 becomes the pad
    // and 12 are sent; 22 ring bytes give 12 and need no pad.
    int32_t w = count / job->page.inputBytesPerOutputByte + (job->page.partialByte ? 1 : 0);
    *pad = -1;
    if (w % 2 != 0) {
        *pad = w;
        ++w;
    }
    return w;
}

// False means that the feed failed, with the reason in `code`. When the feed is already out `code`
// is left untouched.
bool WriteFeedOnce(QomaJob* job, bool* fed, int32_t* code) {
    if (*fed) return true;
    *fed = true;
    *code = CmdOut_WriteFeed(job->cmdOut, PassPlan_CurrentRow(job->planner));
    return *code == kQomaOk;
}

// The mask selectors of a plane, before its rows.
void SetPlaneMasks(QomaJob* job, const QomaPass* pass, int32_t plane) {
    const QomaHeadTable* head = job->head;
    QomaConverterState& state = job->convert;
    // A group past the last mask row is held at the last one: with 4 mask rows, group 6 becomes 3.
    // Negative counters are read as 0 for the row shifts.
    const int32_t group = PassPlan_PlaneGroup(job->planner, plane);
    state.maskGroup = 0;
    if (head->mask2Present || head->maskKind == 1 || head->maskKind == 2)
        state.maskGroup = head->maskRowCount > 0 && head->maskRowCount - 1 < group ? head->maskRowCount - 1 : group;
    state.closingRowShift = Mask_RowShift(head, group, pass->closingCounter < 0 ? 0 : pass->closingCounter);
    state.runInRowShift = Mask_RowShift(head, group, pass->runInCounter < 0 ? 0 : pass->runInCounter);
}

// The mask row offset of nozzle k, kept inside the mask set it reads.
void SetRowMask(QomaJob* job, const QomaPass* pass, int32_t k, int32_t slot) {
    const QomaHeadTable* head = job->head;
    QomaConverterState& state = job->convert;
    state.maskRowOffset = 0;
    // Slots 0 to 2 use no mask. Slots 3 and 4 read mask set 0, slots 5 and 6 mask set 1.
    if (slot < 3) return;
    const int set = slot < 5 ? 0 : 1;
    // A mask row takes 64 bytes, so the stride gives the row count. The offset is wrapped into it,
    // and a negative remainder is lifted: -3 with 16 rows becomes 13.
    const int32_t rows = state.maskStride[set] / 64;
    if (head->mask2Present || head->maskKind != 0) state.maskRowOffset = rows > 0 ? pass->rowOffsets[k] % rows : 0;
    if (state.maskRowOffset < 0) state.maskRowOffset += rows;
    // The lowered group stays in the shared state for the following rows, until SetPlaneMasks sets
    // it again for the next block.
    if (state.maskGroup >= state.maskGroups[set]) state.maskGroup = state.maskGroups[set] - 1;
}

// Compression of a block is asked for unless, on heads of at most one phase, the coded raw rows would
// come out larger than the rows themselves.
bool AskCompression(QomaJob* job, const QomaPass* pass, int32_t pitch, int32_t plane, int32_t first,
                    int32_t step, int32_t nozzles, const QomaHPosition& at) {
    if (job->head->hPhaseCount > 1) return true;
    int64_t sum = 0, rows = 0;
    for (int32_t k = first; k < nozzles; k += step) ++rows;
    // The limit is the uncoded size, for example 100 bytes * 64 rows = 6400. A sum equal to it
    // still asks for compression, and the scan stops at the first row that passes it.
    const int64_t limit = static_cast<int64_t>(at.count) * rows;
    for (int32_t k = first; k < nozzles; k += step) {
        // Nozzles without data are measured as blank rows because EmitBlock sends a blank row for
        // each of them.
        const uint8_t* data = pass->markings[k] != 0 ? Job_RowData(job, NozzleRow(pass, pitch, k), plane) : nullptr;
        sum += CmdOut_CompressedSize(job->cmdOut, data != nullptr ? data + at.offset : job->page.blankRow, at.count);
        if (sum > limit) return false;
    }
    return true;
}

// One block: position, header and the rows of nozzles first, first + step, ... of `plane`.
int32_t EmitBlock(QomaJob* job, const QomaPass* pass, int32_t pitch, int32_t plane, uint8_t colour,
                  int32_t first, int32_t step, int32_t nozzles, int32_t phase, const Extent& extent, bool* fed) {
    // The order is fixed: feed, position, header, rows, carriage return. The first failure ends
    // the block and is returned, without the closing carriage return.
    int32_t code = kQomaOk;
    if (!WriteFeedOnce(job, fed, &code)) return code;
    const QomaHPosition at = Pass_HPosition(job, extent.left, extent.right, phase);
    code = CmdOut_WriteHPosition(job->cmdOut, at.position);
    if (code != kQomaOk) return code;
    int32_t pad = -1;
    const int32_t w = RowLength(job, at.count, &pad);
    // Rounded up so that it matches the loop below: 64 nozzles from nozzle 1 in steps of 4 give 66
    // / 4 = 16 rows, nozzles 1 to 61.
    const int32_t rows = (nozzles - first + step - 1) / step;
    const bool compress = AskCompression(job, pass, pitch, plane, first, step, nozzles, at);
    code = CmdOut_WriteRasterHeader(job->cmdOut, colour, w, rows, compress, job->page.blankRow);
    if (code != kQomaOk) return code;
    SetPlaneMasks(job, pass, plane);
    uint8_t* band = job->page.bandBuffer;
    for (int32_t k = first; k < nozzles && code == kQomaOk; k += step) {
        const int32_t slot = Pass_ConverterKind(job, pass, pass->markings[k]);
        const uint8_t* data = slot < 0 ? nullptr : Job_RowData(job, NozzleRow(pass, pitch, k), plane);
        // The header has announced `rows` rows, so an unmarked nozzle or one without data must
        // still send a blank one.
        if (data == nullptr) {
            code = CmdOut_WriteRasterData(job->cmdOut, job->page.blankRow, true);
            continue;
        }
        SetRowMask(job, pass, k, slot);
        job->converters[slot](&job->convert, phase, data, at.offset, at.count, band);
        // The band buffer is reused from row to row, so the pad byte could otherwise carry a value
        // left there earlier.
        if (pad >= 0) band[pad] = 0;
        code = CmdOut_WriteRasterData(job->cmdOut, band, false);
    }
    return code != kQomaOk ? code : CmdOut_WriteCR(job->cmdOut);
}

// The table index of the pass's phase A, checked against the phases the shift tables hold.
bool PhaseOf(const QomaJob* job, const QomaPass* pass, int32_t* phase) {
    *phase = pass->phaseA - 1;
    return *phase >= 0 && *phase < job->convert.phaseCount;
}

}  // namespace emit

using namespace emit;

const uint8_t* Job_RowData(const QomaJob* job, int32_t row, int32_t plane) {
    // The ring holds the last ringHeight rows received: after 500 rows with a height of 128, rows
    // 372 to 499 can be read and others give null.
    if (row < 0 || row >= job->rowsReceived || row < job->rowsReceived - job->ringHeight) return nullptr;
    return LineRing_RowAddress(job->lineRing, row, plane);
}

QomaHPosition Pass_HPosition(const QomaJob* job, int32_t left, int32_t right, int32_t phase) {
    const QomaPageBlock& page = job->page;
    const QomaHeadTable* head = job->head;
    const int32_t n = page.inputBytesPerOutputByte;
    QomaHPosition at{};
    // The start is rounded down to a whole step, so the position sent and the first data byte
    // agree: left 13 with steps of 4 starts at 12. `right` is a margin counted from the end of the
    // ring row, and the count is rounded up to whole groups of n bytes.
    at.offset = left / page.stepBytes * page.stepBytes;
    at.count = n * ((page.ringStride - at.offset - right + n - 1) / n);
    // The byte offset becomes dots here: offset 12 at 2 bits per dot adds 48 to the whole-step
    // part of the left offset.
    const int64_t x = page.wholeStepLeft + static_cast<int64_t>(at.offset) * 8 / head->bitsPerDot;
    int64_t position = x + phase;
    // A staggered head replaces the plain phase offset with a table position chosen by phase and
    // row group, and rescales x to go with it.
    if (head->staggered)
        position = head->staggerPositions[phase + job->rowGroup * head->hPhaseCount] +
                   x * head->staggerScale / head->dotResolution;
    at.position = position > INT32_MAX ? INT32_MAX : static_cast<int32_t>(position);
    return at;
}

// The result indexes job->converters, and -1 makes the caller send a blank row; an unmarked nozzle
// (0) ends there too.
int32_t Pass_ConverterKind(const QomaJob* job, const QomaPass* pass, uint8_t marking) {
    const QomaHeadTable* head = job->head;
    switch (marking) {
        case 1:
            return 0;
        case 5:
            return pass->phaseA == pass->phaseB ? 1 : 2;
        case 6:
            return head->mask2Present ? 5 : 1;
        case 7:
            return head->mask2Present ? 6 : 2;
        case 2:
        case 3: {
            // Parity chooses between 1 and 2 unless the head has a converter selector, in which
            // case the marking does. A mask kind then moves the choice to 3 or 4: marking 3 with
            // selector and mask kind gives 4.
            int32_t choice = pass->parity != 0 ? 2 : 1;
            if (head->converterSelector != 0) choice = marking == 2 ? 1 : 2;
            if (head->maskKind != 0) return choice == 1 ? 3 : 4;
            return choice;
        }
        default:
            return -1;
    }
}

// `fed` spans all planes, so whichever plane has data first brings the feed. Planes without data
// are passed over.
int32_t Pass_EmitStandard(QomaJob* job) {
    bool fed = false;
    for (int32_t p = 0; p < job->page.planeCount; ++p) {
        const QomaPass* pass = nullptr;
        int32_t nozzles = 0, pitch = 0, phase = 0;
        int32_t code = PassPlan_GetPass(job->planner, p, &pass, &nozzles, &pitch);
        if (code != kQomaOk) return code;
        if (!PhaseOf(job, pass, &phase)) return kQomaBadWeave;
        Extent extent;
        Pass_ScanEdges(job, pass, pitch, p, 0, 1, nozzles, &extent);
        if (!extent.any) continue;
        code = EmitBlock(job, pass, pitch, p, job->page.colourCodes[p], 0, 1, nozzles, phase, extent, &fed);
        if (code != kQomaOk) return code;
    }
    return kQomaOk;
}

int32_t Pass_EmitShifted(QomaJob* job) {
    const QomaHeadTable* head = job->head;
    const bool mono = job->switchState == 3 || job->switchState == 4;
    bool useTable = head->planeCodeTablePresent && head->planeCodeWidth > 0;
    // In switch states 1 and 2 the code table is set aside, and each plane goes out as one block
    // under its own colour code.
    if (head->switching && (job->switchState == 1 || job->switchState == 2)) useTable = false;
    const int32_t width = useTable ? head->planeCodeWidth : 1;
    bool fed = false;
    for (int32_t p = 0; p < job->page.planeCount; ++p) {
        if (mono && p != job->blackPlane) continue;
        const QomaPass* pass = nullptr;
        int32_t nozzles = 0, pitch = 0, phase = 0;
        // In the monochrome states the black plane's data is printed with the pass record of the
        // plane that has the largest offset, so markings and rows come from that record.
        const int32_t recordPlane = mono ? PassPlan_MaxOffsetPlane(job->planner) : p;
        int32_t code = PassPlan_GetPass(job->planner, recordPlane, &pass, &nozzles, &pitch);
        if (code != kQomaOk) return code;
        if (!PhaseOf(job, pass, &phase)) return kQomaBadWeave;
        Extent extent;
        Pass_ScanEdges(job, pass, pitch, p, 0, 1, nozzles, &extent);
        if (!extent.any) continue;
        // Block j takes nozzles j, j + width, and so on. The extent was scanned over all nozzles,
        // so the blocks of a plane share one position and row length.
        for (int32_t j = 0; j < width; ++j) {
            // The table has `width` codes per weave plane: index 2, width 3 and j = 1 read entry
            // 7. A code of 0xFF leaves its nozzles out.
            const uint8_t colour =
                useTable ? head->planeCodes[job->page.weaveIndex[p] * width + j] : job->page.colourCodes[p];
            if (colour == 0xFF) continue;
            code = EmitBlock(job, pass, pitch, p, colour, j, width, nozzles, phase, extent, &fed);
            if (code != kQomaOk) return code;
        }
    }
    job->lastEmittedHeadRow = PassPlan_CurrentRow(job->planner);
    return kQomaOk;
}

int32_t Pass_EmitPaired(QomaJob* job) {
    const QomaPass* pass = nullptr;
    int32_t nozzles = 0, pitch = 0;
    // The pass of plane 0 serves all four slots here.
    int32_t code = PassPlan_GetPass(job->planner, 0, &pass, &nozzles, &pitch);
    if (code != kQomaOk) return code;
    const QomaPageBlock& page = job->page;
    const int32_t shared = page.sharedSlot;
    const int32_t sharedHalf = page.sharedHalf;
    Extent sharedExtent;
    if (shared >= 0) Pass_ScanEdges(job, pass, pitch, shared, sharedHalf, 2, nozzles, &sharedExtent);
    bool fed = false;
    uint8_t* band = page.bandBuffer;
    for (int32_t slot = 0; slot < 4; ++slot) {
        // A slot with two different codes sends its even and odd nozzles as separate blocks. With
        // equal codes one block is sent, and each of its rows merges a pair of neighbouring
        // nozzles.
        const bool equal = page.slotCodes[slot][0] == page.slotCodes[slot][1];
        for (int32_t half = 0; half < 2; ++half) {
            // The shared half has no block of its own; its data is merged into the blocks of the
            // other slots.
            if (slot == shared && half == sharedHalf) continue;
            if (equal && half == 1) break;
            Extent extent;
            if (equal) {
                // Starting from the shared extent makes the block wide enough for the merged data,
                // and also sends it when only the shared plane has ink.
                extent = sharedExtent;
                Pass_ScanEdges(job, pass, pitch, slot, 0, 1, nozzles, &extent);
            } else {
                if (half == sharedHalf) extent = sharedExtent;
                Pass_ScanEdges(job, pass, pitch, slot, half, 2, nozzles, &extent);
            }
            if (!extent.any) continue;
            if (!WriteFeedOnce(job, &fed, &code)) return code;
            const QomaHPosition at = Pass_HPosition(job, extent.left, extent.right, 0);
            code = CmdOut_WriteHPosition(job->cmdOut, at.position);
            int32_t pad = -1;
            const int32_t w = RowLength(job, at.count, &pad);
            if (code == kQomaOk)
                code = CmdOut_WriteRasterHeader(job->cmdOut, page.slotCodes[slot][half], w, nozzles / 2, true,
                                                page.blankRow);
            for (int32_t r = 0; r < nozzles / 2 && code == kQomaOk; ++r) {
                const int32_t j = half + 2 * r;
                const uint8_t* sources[3];
                int32_t count = 0;
                // Collects the sources that have data for this row. The calls below add at most
                // three, which is the size of the array.
                auto add = [&](int32_t plane, int32_t k) {
                    if (plane < 0 || k >= nozzles || pass->markings[k] == 0) return;
                    if (const uint8_t* data = Job_RowData(job, NozzleRow(pass, pitch, k), plane))
                        sources[count++] = data;
                };
                if (equal) {
                    add(shared, j + sharedHalf);
                    add(slot, j);
                    add(slot, j + 1);
                } else {
                    if (half == sharedHalf) add(shared, j);
                    add(slot, j);
                }
                // This case has to be caught first, because the merge converters are indexed by
                // count - 1.
                if (count == 0) {
                    code = CmdOut_WriteRasterData(job->cmdOut, page.blankRow, true);
                    continue;
                }
                const QomaConverterState* tables =
                    job->generation == kQomaGenerationE ? &job->passE.mergeState : &job->convert;
                kPassConvertMerge[count - 1](tables, sources, at.offset, at.count, band);
                if (pad >= 0) band[pad] = 0;
                code = CmdOut_WriteRasterData(job->cmdOut, band, false);
            }
            if (code == kQomaOk) code = CmdOut_WriteCR(job->cmdOut);
            if (code != kQomaOk) return code;
        }
    }
    return kQomaOk;
}
