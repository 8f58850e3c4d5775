// Generation E's pass emission: every plane's pass is written as one raster block per colour code of
// its code row, a pass over dense ink as several sub-passes at the same paper position, and a dot-switch
// plane twice with complementary masks.

#include <algorithm>
#include <vector>

#include "emit_parts.h"
#include "features_e.h"
#include "page_flow.h"
#include "rasterconv/alloc.h"
#include "rasterconv/tables_e.h"

using namespace emit;

namespace {

// Prepares the colour-code rows, shift tables, density records and dot-switch cycle at page start,
// then writes each pass from them. For a pass, PlanPlane gathers a plane's settings into a
// BlockPlan and sets the mask shift in the shared convert context, and Pass_WriteCodeBlocks sends
// the blocks while a cursor walks along the code row. The shifted form first runs
// Density_CheckPass to decide on sub-passes. Dot-switch records carry their cycle from pass to
// pass, so passes must be written in order after Page_StartFeatures has reset them.
int32_t PositiveMod(int64_t value, int64_t m) {
    const int64_t r = value % m;
    return static_cast<int32_t>(r < 0 ? r + m : r);
}

bool Monochrome(const QomaJob* job) {
    return job->switchState == 3 || job->switchState == 4;
}

const uint8_t* CodeRow(const QomaJob* job, int32_t plane) {
    return job->e.colourCodes + static_cast<int64_t>(plane) * job->e.colourCodeWidth;
}

// What one plane's blocks of a pass share.
struct BlockPlan {
    const QomaPass* pass;
    int32_t pitch;
    int32_t plane;
    int32_t nozzles;
    // Position, row length and compression are worked out over all nozzles of the plane, so the
    // blocks and sub-passes that use the plan line up.
    QomaHPosition at;
    int32_t rowLength;
    // Index of the band byte to clear after a conversion, or -1 when the row length is already
    // even.
    int32_t pad;
    bool compress;
};

int32_t DensityWidth(const QomaHeadTable* head) {
    return head->density != nullptr ? head->density->offsetWidth : 0;
}

// Requires the planner's page to be started, since the nozzle count is read from it. Without
// allocated density records the page has no density check and this succeeds at once.
int32_t Density_StartPage(QomaJob* job) {
    const QomaHeadTable* head = job->head;
    const QomaDensityBlock* block = head->density;
    if (job->e.density == nullptr) return kQomaOk;
    // A density block without a plane code table or repeat-plane block has no offsets to read.
    if (block == nullptr || block->offsetWidth == 0) return kQomaDensityWithoutOffsets;
    const int32_t width = block->offsetWidth;
    int32_t* sort = QomaAllocArray<int32_t>(&job->callbacks, static_cast<size_t>(width));
    if (sort == nullptr) return kQomaDensitySortNotAllocated;
    int32_t code = kQomaOk;
    const int32_t nozzles = PassPlan_NozzlesPerPlane(job->planner);
    // An error ends the loop through its condition rather than a return, so the scratch array is
    // still freed below.
    for (int32_t p = 0; p < job->page.planeCount && code == kQomaOk; ++p) {
        QomaDensityRecord& record = job->e.density[p];
        // The record is cleared before the search, so a plane whose colour code is not in the
        // block stays inactive for this page. The first matching entry wins.
        record = QomaDensityRecord{};
        for (int32_t q = 0; q < block->inkCount; ++q) {
            if (block->codes[q] != job->page.colourCodes[p]) continue;
            record.active = 1;
            record.index = static_cast<uint8_t>(q);
            code = Density_PlaneOffsets(block, q, width, nozzles, sort, &record.lowerOffset, &record.upperOffset);
            break;
        }
    }
    QomaFree(&job->callbacks, sort);
    return code;
}

void DotSwitch_StartPage(QomaJob* job) {
    QomaDotSwitchRecord* record = job->e.dotSwitch;
    if (record == nullptr) return;
    const QomaHeadTable* head = job->head;
    record->count = head->dotSwitchRecord < head->maskSetCount ? head->maskSets[head->dotSwitchRecord].count : 1;
    // The count serves as a modulus later, so it is kept at 1 or more.
    if (record->count < 1) record->count = 1;
    record->column = 1;
    const int32_t w = head->planeCodeTablePresent ? head->planeCodeWidth : 0;
    if (w > 0) {
        const int64_t entries = static_cast<int64_t>(head->weavePlaneCount) * w;
        for (int64_t i = 0; i < entries; ++i) {
            if (head->planeCodes[i] != head->dotSwitchTrigger) continue;
            // Columns count from 1: a trigger found at entry 7 of a table 3 wide lies in column 7
            // % 3 + 1 = 2. If the trigger is absent, column 1 stands.
            record->column = static_cast<int32_t>(i % w) + 1;
            break;
        }
    }
    const int32_t k = record->column;
    for (int32_t i = 0; i < record->feedSteps; ++i) {
        int32_t span = PassPlan_Kind3Span(job->planner, i);
        int32_t start = PassPlan_SectionStartRow(job->planner, i);
        int32_t end = PassPlan_SectionEndRow(job->planner, i);
        if (w > 0) {
            // Rows are turned into indexes within the trigger's column. With w = 4 and k = 3 the
            // column has rows 2, 6, 10 and so on: start 10 becomes 2, end 21 becomes 4 (row 18),
            // and a span of 8 from that start becomes 2.
            const int32_t first = (start + w - k) / w;
            span = (start + w - k + span) / w - first;
            end = (w + end - k + 1) / w - 1;
            start = first;
        }
        record->cycleSpan[i] = span;
        record->start[i] = start;
        record->end[i] = end;
        record->phase[i] = record->mark[i] = 0;
    }
}

}  // namespace

// Relies on Page_MapColourSplit having set the sub-row count and the plane code indexes, and on
// the planner's page being started. The first failure is returned, and the steps after it are not
// run.
int32_t Page_StartFeatures(QomaJob* job, int32_t dotShift) {
    const QomaHeadTable* head = job->head;
    QomaPageBlock& page = job->page;
    QomaPassStateE& state = job->passE;
    const int32_t n = page.inputBytesPerOutputByte;
    const int64_t setEntries = PageShiftSetEntries(n, job->e.phaseCount);
    Page_BuildShiftTables(n, head->bitsPerDot, dotShift, job->e.phaseCount, job->e.byteMasks,
                          job->e.byteMaskCount, job->e.pageTables);
    QomaConvertContext& c = state.convert;
    // The context is cleared before it is filled, so no mask pointer or table from an earlier page
    // remains.
    c = QomaConvertContext{};
    c.n = static_cast<int16_t>(n);
    c.byteMaskCount = static_cast<int16_t>(job->e.byteMaskCount);
    c.byteMasks = job->e.byteMasks;
    c.byteMaskComplements = job->e.byteMaskComplement;
    c.maskSets = job->e.maskSets;
    c.maskSetCount = job->e.maskSetCount;
    c.phaseCount = job->e.phaseCount;
    Convert_SetTables(&c, job->e.pageTables, setEntries);
    state.converters = PassConvertE_Slots(n);
    if (state.converters == nullptr) return kQomaBadWeave;
    // The merged-plane converters read the base set through a state of their own; the phase check of
    // the shared emitter parts reads the phase count.
    state.mergeState = QomaConverterState{};
    state.mergeState.pageTables = job->e.pageTables;
    state.mergeState.phaseCount = job->e.phaseCount;
    state.mergeState.inputBytesPerOutputByte = n;
    state.mergeState.setEntries = static_cast<int32_t>(setEntries);
    job->convert.phaseCount = job->e.phaseCount;
    job->cmdOut->firstRemapWins = true;
    job->e.passCounter = 0;

    const int32_t* weaveIndex = job->e.planeCodeIndex;
    const int32_t repeat = Page_FindRepeatPlane(head, page.planeCount, page.colourCodes);
    if (job->e.repeatPlane != nullptr) *job->e.repeatPlane = static_cast<int16_t>(repeat);
    Page_FillColourCodes(head, page.planeCount, page.colourCodes, weaveIndex, state.subRows, repeat,
                         job->e.colourCodeWidth, job->e.colourCodes);
    // Without a black plane there is no index to read the codes with, so the row is left as it is.
    if (job->e.monoCodes != nullptr && job->blackPlane >= 0)
        Page_FillMonoCodes(head, weaveIndex[job->blackPlane], page.colourCodes[job->blackPlane],
                           job->e.monoCodeWidth, job->e.monoCodes);
    const int32_t code = Density_StartPage(job);
    if (code != kQomaOk) return code;
    DotSwitch_StartPage(job);
    return kQomaOk;
}

namespace {

// The mask-row shift of the second print of a dot-switch pair.
int32_t DotSwitch_SplitRow(QomaJob* job, const QomaPass* pass, int32_t end) {
    // The result is added to a nozzle's index in its block, and the caller wraps the sum into the
    // cycle, so a negative shift is fine. A cycle of one row needs no shift. The call also updates
    // the record, which makes it part of the pass-to-pass state and not a plain query.
    QomaDotSwitchRecord* record = job->e.dotSwitch;
    if (record == nullptr || record->count <= 1 || record->feedSteps <= 0) return 0;
    const int32_t n = record->count;
    const int32_t k = record->column;
    const int32_t w = job->passE.subRows;
    const int32_t a = job->e.passCounter;
    const int32_t b = job->head->passesPerFeedGroup > 0 ? job->head->passesPerFeedGroup : 1;
    const int32_t steps = record->feedSteps;
    // u is the first marked nozzle of the trigger's column and g its index there: with w = 4 and k
    // = 3, nozzle 6 gives g = 1.
    int32_t u = k - 1;
    while (u < end && pass->markings[u] == 0) u += w;
    const int32_t g = (u + w - k) / w;
    // A feed group can have more passes than there are records; just the first `steps` passes of
    // each group update them.
    const bool counting = a % b < steps;
    // In the first feed group, or ahead of the main part, the shift is set so that the last marked
    // nozzle lands on mask row n - 1. With n = 8, g = 1 and last nozzle 18 at index 4, l is 8 + 1
    // - 5 = 4, the shift is 3, and 3 + 4 = 7.
    if (a < b || job->page.currentHeadRow < PassPlan_MainStart(job->planner)) {
        int32_t v = end - 1;
        while (v >= 0 && pass->markings[v] == 0) --v;
        int32_t l = n + g - (w + v - k + 1) / w;
        l = l < 0 ? l + n : l % n;
        if (counting) record->mark[PositiveMod(pass->runInCounter == -1 ? a : pass->runInCounter, steps)] = n - 1;
        return l - g;
    }
    // The closing counter picks the record when the pass has one; otherwise the pass counter does,
    // wrapped to the number of records.
    const int32_t i = PositiveMod(pass->closingCounter == -1 ? a : pass->closingCounter, steps);
    if (counting) {
        // Continues the cycle from the mask row marked earlier: mark 7 with a span of 3 gives
        // phase 5, and a negative phase is lifted by n.
        const int32_t phase = record->mark[i] - record->cycleSpan[i] + 1;
        record->phase[i] = phase < 0 ? phase + n : phase % n;
    }
    // Here the section's start row is the origin. Phase 5, start 2 and end 4 give a shift of 3
    // and, when there is a run-in counter, mark (4 + 5 - 2) % 8 = 7, the mask row at the section's
    // end.
    if (a < PassPlan_Part12Length(job->planner)) {
        if (pass->runInCounter != -1)
            record->mark[PositiveMod(pass->runInCounter, steps)] =
                PositiveMod(static_cast<int64_t>(record->end[i]) + record->phase[i] - record->start[i], n);
        return record->phase[i] - record->start[i];
    }
    // Past that length the first marked nozzle is the origin, so it lands on the mask row given by
    // the phase.
    return record->phase[i] - g;
}

// The blocks of one plane for the codes at `*cursor`: nozzles first, first + step, ... below `end`, of
// which the marked ones inside [lo, hi) with data print.
int32_t Pass_WriteCodeBlocks(QomaJob* job, const BlockPlan& plan, int32_t lo, int32_t hi, int32_t first,
                             int32_t end, int32_t step, const uint8_t** cursor, const uint8_t* rowEnd) {
    const QomaHeadTable* head = job->head;
    QomaPassStateE& state = job->passE;
    const QomaPass* pass = plan.pass;
    int32_t prints = 1;
    bool pair = false;
    int32_t shift = 0;
    // Repeating takes precedence over dot switching. Each print uses up one code at the cursor,
    // also when its block is skipped, so that the next call begins at the right code.
    if (head->repeatPlanePresent && head->repeatCount > 0) {
        prints = head->repeatCount;
    } else if (head->dotSwitchPresent && *cursor < rowEnd && **cursor == head->dotSwitchTrigger) {
        prints = 2;
        pair = true;
        // Taken once before the prints, because both halves of the pair need the same shift and
        // the call changes the record.
        shift = DotSwitch_SplitRow(job, pass, end);
    }
    const int32_t n = job->e.dotSwitch != nullptr && job->e.dotSwitch->count > 0 ? job->e.dotSwitch->count : 1;
    // Rounded up to match the loop below: nozzles 2 to 63 in steps of 4 give 65 / 4 = 16 rows.
    const int32_t rows = end > first ? (end - first + step - 1) / step : 0;
    uint8_t* band = job->page.bandBuffer;
    for (int32_t print = 0; print < prints && *cursor < rowEnd; ++print) {
        const uint8_t code = *(*cursor)++;
        // A code whose nozzle block lies past the pass (a monochrome part beyond its nozzles) has no rows.
        if (code == kQomaNoCode || rows == 0) continue;
        int32_t result = CmdOut_WriteHPosition(job->cmdOut, plan.at.position);
        if (result == kQomaOk)
            result = CmdOut_WriteRasterHeader(job->cmdOut, code, plan.rowLength, rows, plan.compress,
                                              job->page.blankRow);
        // Nozzles outside [lo, hi) still send a blank row, because the header announced the full
        // block. That keeps the rows of every sub-pass on the same nozzles.
        for (int32_t p = first; p < end && result == kQomaOk; p += step) {
            const uint8_t* data = nullptr;
            if (p >= lo && p < hi && pass->markings[p] != 0)
                data = Job_RowData(job, NozzleRow(pass, plan.pitch, p), plan.plane);
            int32_t slot = -1;
            if (data != nullptr) {
                // Without mask indices, -1 stands for no record, and the marking alone decides.
                const int32_t maskIndex = pass->maskIndices != nullptr ? pass->maskIndices[p] : -1;
                // The chooser fills the shared context for this nozzle, so it must directly
                // precede the conversion. In a pair the second chooser depends on the slot found
                // here.
                slot = Pass_ChooseConverter(&state.convert, head, pass, p, maskIndex, plan.at.offset);
                if (pair && slot >= 0)
                    slot = Pass_ChooseSwitchConverter(&state.convert, head, PositiveMod(shift + p / step, n), code,
                                                      slot, plan.at.offset, pass->phaseA);
            }
            // Covers a nozzle that is unmarked, out of range or without data, and one for which no
            // converter was found.
            if (slot < 0) {
                result = CmdOut_WriteRasterData(job->cmdOut, job->page.blankRow, true);
                continue;
            }
            state.converters[slot](data + plan.at.offset, plan.at.count, &state.convert, band);
            if (plan.pad >= 0) band[plan.pad] = 0;
            result = CmdOut_WriteRasterData(job->cmdOut, band, false);
        }
        if (result == kQomaOk) result = CmdOut_WriteCR(job->cmdOut);
        if (result != kQomaOk) return result;
    }
    return kQomaOk;
}

// The plane's pass, its extent and its block settings; false when the plane has no data in the pass.
int32_t PlanPlane(QomaJob* job, int32_t plane, int32_t recordPlane, BlockPlan* plan, bool* any) {
    // `recordPlane` supplies the pass record and `plane` the data; they differ in the monochrome
    // states. Success with `any` false leaves the position and row length unset, so the caller
    // must check it before using the plan.
    int32_t phase = 0;
    *any = false;
    int32_t code = PassPlan_GetPass(job->planner, recordPlane, &plan->pass, &plan->nozzles, &plan->pitch);
    if (code != kQomaOk) return code;
    if (!PhaseOf(job, plan->pass, &phase)) return kQomaBadWeave;
    plan->plane = plane;
    Extent extent;
    Pass_ScanEdges(job, plan->pass, plan->pitch, plane, 0, 1, plan->nozzles, &extent);
    if (!extent.any) return kQomaOk;
    *any = true;
    plan->at = Pass_HPosition(job, extent.left, extent.right, phase);
    plan->rowLength = RowLength(job, plan->at.count, &plan->pad);
    plan->compress = AskCompression(job, plan->pass, plan->pitch, plane, 0, 1, plan->nozzles, plan->at);
    // Stored in the one convert context of the job, so a plane's blocks have to be written before
    // the next plane is planned.
    Pass_SetMaskShift(&job->passE.convert, job->head, PassPlan_PlaneGroup(job->planner, plane), plan->pass);
    return kQomaOk;
}

// The weighted dot count of pixel column x over the plane's rows of the pass, read at each offset of
// the density block.
int64_t Density_Measure(QomaJob* job, const BlockPlan& plan, const QomaDensityRecord& record, int64_t x,
                        int64_t dataStart, int64_t dataEnd, int32_t firstNozzle, int32_t lastNozzle,
                        std::vector<int32_t>* rows) {
    const QomaHeadTable* head = job->head;
    const QomaDensityBlock* block = head->density;
    const int32_t width = block->offsetWidth;
    const int32_t w = head->planeCodeTablePresent && head->planeCodeWidth > 0 ? head->planeCodeWidth : 1;
    int32_t counters[4] = {};
    for (int32_t j = 0; j < width; ++j) {
        // Column x is measured by reading each offset entry at x minus its offset. Columns outside
        // the data are skipped as they hold no ink.
        const int64_t column = x - block->offsets[static_cast<int64_t>(record.index) * width + j];
        if (column < dataStart || column >= dataEnd) continue;
        rows->clear();
        for (int32_t t = firstNozzle; t <= lastNozzle; ++t) {
            // Entry j looks just at the nozzles of its own sub-row: with w = 4, entry 5 takes
            // nozzles 1, 5, 9 and so on.
            if (w > 1 && t % w != j % w) continue;
            const int32_t row = NozzleRow(plan.pass, plan.pitch, t);
            // A row that is not in the ring keeps its place in the list as -1.
            rows->push_back(Job_RowData(job, row, plan.plane) != nullptr ? row : -1);
        }
        LineRing_CountDots(job->lineRing, plan.plane, head->bitsPerDot, static_cast<int32_t>(column), rows->data(),
                           static_cast<int32_t>(rows->size()), counters);
    }
    int64_t measure = 0;
    // Dot value 0 carries no weight. Counts of 4, 2 and 1 for values 1 to 3 with weights 1, 2 and
    // 3 would measure 4 + 4 + 3 = 11.
    for (int v = 1; v <= 3; ++v) measure += static_cast<int64_t>(counters[v]) * block->weights[v - 1];
    return measure;
}

bool Density_CheckPlane(QomaJob* job, const BlockPlan& plan, QomaDensityRecord* record) {
    const QomaPageBlock& page = job->page;
    int32_t firstNozzle = -1, lastNozzle = -1;
    Extent extent;
    // One walk finds the extent and the first and last nozzle with data, so that the measuring can
    // leave out the ends of the pass.
    for (int32_t t = 0; t < plan.nozzles; ++t) {
        int32_t l = 0, r = 0;
        if (plan.pass->markings[t] == 0 || !Edges(job, NozzleRow(plan.pass, plan.pitch, t), plan.plane, &l, &r))
            continue;
        extent.Widen(l, r);
        if (firstNozzle < 0) firstNozzle = t;
        lastNozzle = t;
    }
    // A plane without data gets both edges set to the ring stride, as margins that cover the whole
    // row.
    record->leftEdge = extent.any ? extent.left : page.ringStride;
    record->rightEdge = extent.any ? extent.right : page.ringStride;
    if (!extent.any) return false;
    const int32_t dotsPerByte = 8 / job->head->bitsPerDot;
    // Byte margins become a half-open range of dots. At 2 bits per dot a left margin of 12 starts
    // at 48; with a stride of 200 and a right margin of 7 the range ends at 193 * 4 = 772.
    const int64_t dataStart = static_cast<int64_t>(extent.left) * dotsPerByte;
    const int64_t dataEnd = static_cast<int64_t>(page.ringStride - extent.right) * dotsPerByte;
    std::vector<int32_t> rows;
    auto measure = [&](int64_t x) {
        return Density_Measure(job, plan, *record, x, dataStart, dataEnd, firstNozzle, lastNozzle, &rows);
    };
    // A data column c is read at x = c + offset, so both ends of the scan are moved by the plane's
    // stored offsets.
    return Density_ScanColumns(*job->head->density, dataStart + record->lowerOffset,
                               dataEnd + record->upperOffset, measure);
}

// Whether the pass is written as sub-passes.
int32_t Density_CheckPass(QomaJob* job, bool* split) {
    const QomaHeadTable* head = job->head;
    *split = false;
    if (job->e.density == nullptr || head->density == nullptr || DensityWidth(head) == 0) return kQomaOk;
    if (job->passE.subRows == 1 && !head->repeatPlanePresent) return kQomaOk;
    const bool mono = Monochrome(job);
    // One plane that asks for it splits the whole pass, so the walk stops there and the records of
    // later planes are not refreshed.
    for (int32_t p = 0; p < job->page.planeCount && !*split; ++p) {
        QomaDensityRecord& record = job->e.density[p];
        if (!record.active || (mono && p != job->blackPlane)) continue;
        // Just the pass, nozzles, pitch and plane are filled in; the measuring must not read the
        // other fields of this plan.
        BlockPlan plan{};
        const int32_t recordPlane = mono ? PassPlan_MaxOffsetPlane(job->planner) : p;
        int32_t code = PassPlan_GetPass(job->planner, recordPlane, &plan.pass, &plan.nozzles, &plan.pitch);
        if (code != kQomaOk) return code;
        plan.plane = p;
        *split = Density_CheckPlane(job, plan, &record);
    }
    return kQomaOk;
}

}  // namespace

int32_t Pass_EmitStandardE(QomaJob* job) {
    bool fed = false;
    for (int32_t p = 0; p < job->page.planeCount; ++p) {
        BlockPlan plan{};
        bool any = false;
        int32_t code = PlanPlane(job, p, p, &plan, &any);
        if (code != kQomaOk) return code;
        if (!any) continue;
        // The feed waits until a plane is known to have data, so an empty pass writes nothing.
        if (!WriteFeedOnce(job, &fed, &code)) return code;
        const uint8_t* cursor = CodeRow(job, p);
        code = Pass_WriteCodeBlocks(job, plan, 0, plan.nozzles, 0, plan.nozzles, 1, &cursor,
                                    cursor + job->e.colourCodeWidth);
        if (code != kQomaOk) return code;
    }
    return kQomaOk;
}

int32_t Pass_EmitShiftedE(QomaJob* job) {
    const QomaHeadTable* head = job->head;
    const bool mono = Monochrome(job);
    bool split = false;
    // Must come before any output, because the number of sub-passes shapes every block that
    // follows.
    int32_t code = Density_CheckPass(job, &split);
    if (code != kQomaOk) return code;
    const int32_t subPasses = split && head->density->splitCount > 1 ? head->density->splitCount : 1;
    // With more than one part, each monochrome code prints its own run of consecutive nozzles in
    // place of an interleaved sub-row.
    const int32_t parts = mono && (head->switchFlags & 4) != 0 && head->monoCodeCount > 1 ? head->monoCodeCount : 1;
    const int32_t nozzlesPerPlane = PassPlan_NozzlesPerPlane(job->planner);
    const int32_t w = job->passE.subRows;
    bool fed = false;
    for (int32_t i = 0; i < subPasses; ++i) {
        // Starts another sub-pass without moving the paper; `fed` is kept over all sub-passes, so
        // the real feed is written once.
        if (i > 0 && (code = CmdOut_WriteZeroFeed(job->cmdOut)) != kQomaOk) return code;
        for (int32_t p = 0; p < job->page.planeCount; ++p) {
            if (mono && p != job->blackPlane) continue;
            BlockPlan plan{};
            bool any = false;
            code = PlanPlane(job, p, mono ? PassPlan_MaxOffsetPlane(job->planner) : p, &plan, &any);
            if (code != kQomaOk) return code;
            if (!any) continue;
            if (!WriteFeedOnce(job, &fed, &code)) return code;
            const int32_t z = plan.nozzles;
            // Each sub-pass prints one share of the nozzles and the last takes the remainder: 100
            // nozzles in 3 sub-passes print 0 to 32, 33 to 65 and 66 to 99.
            const int32_t lo = z / subPasses * i;
            const int32_t hi = i == subPasses - 1 ? z : z / subPasses * (i + 1);
            // The cursor goes back to the start of the row for each plane and sub-pass, so every
            // sub-pass sends the same codes. It then advances through both loops below, which
            // makes their order the order of the codes.
            const uint8_t* cursor = mono ? job->e.monoCodes : CodeRow(job, p);
            const uint8_t* rowEnd = cursor + (mono ? job->e.monoCodeWidth : job->e.colourCodeWidth);
            for (int32_t h = 0; h < w; ++h) {
                for (int32_t o = 0; o < parts; ++o) {
                    int32_t first = h, end = z, step = w;
                    if (parts >= 2) {
                        first = o * nozzlesPerPlane;
                        // Cut to the nozzles of the pass. A part that starts beyond them has no
                        // rows, and its code is used up without output.
                        end = std::min(z, (o + 1) * nozzlesPerPlane);
                        step = 1;
                    }
                    code = Pass_WriteCodeBlocks(job, plan, lo, hi, first, end, step, &cursor, rowEnd);
                    if (code != kQomaOk) return code;
                }
            }
        }
    }
    // Set after a pass without data too, but not when an error ended the pass early.
    job->lastEmittedHeadRow = PassPlan_CurrentRow(job->planner);
    return kQomaOk;
}
