// Generation E's job set-up. The head table is the job's own copy inside its model, so the options that
// switch colour/monochrome switching off change it for the whole job.

#include <algorithm>
#include <climits>
#include <initializer_list>

#include "job_e.h"
#include "page_flow.h"
#include "rasterconv/alloc.h"
#include "rasterconv/tables_e.h"

namespace {

inline constexpr int32_t kMaskRowBytes = 64;
// What the size reports count per item, whatever the record layouts of this build.
inline constexpr int64_t kMaskSetRecordBytes = 16;
inline constexpr int64_t kDensityRecordBytes = 20;
inline constexpr int64_t kRepeatPlaneBytes = 2;
inline constexpr int64_t kDotSwitchRecordBytes = 32;
inline constexpr int64_t kDotSwitchStepBytes = 20;

bool IsPatternSet(uint16_t flags) {
    return (flags & kQomaMaskSetPattern) != 0;
}

bool IsMaskSet(uint16_t flags) {
    return (flags & (kQomaMaskSetPattern | kQomaMaskSetCycle)) != 0;
}

// The head table of the job's model, which the job may change.
QomaHeadTable* Head(QomaJob* job) {
    return job->model->head;
}

int64_t ShiftSetBytes(const QomaJob* job) {
    return PageShiftSetEntries(job->page.inputBytesPerOutputByte, job->e.phaseCount) *
           static_cast<int64_t>(sizeof(uint16_t));
}

void ForgetDensityBlock(QomaJob* job) {
    QomaHeadTable* head = Head(job);
    if (head->density != nullptr) {
        QomaFree(&job->callbacks, head->density->codes);
        QomaFree(&job->callbacks, head->density->offsets);
    }
    QomaFree(&job->callbacks, head->density);
    head->densityPresent = 0;
}

// Switching off colour/monochrome switching for the job takes the plane code table with it; a density
// block then has no offset width left unless the repeat-plane block gives one.
void SwitchSwitchingOff(QomaJob* job) {
    QomaHeadTable* head = Head(job);
    head->switching = 0;
    head->planeCodeTablePresent = 0;
    if (head->densityPresent && !head->repeatPlanePresent) ForgetDensityBlock(job);
}

constexpr int64_t kLargestGroupRowsTimesPasses = int64_t{1} << 24;

// Whether each feed group of a section's passes prints one whole run of rows, each row once: the group's
// passes, at the offsets of the feeds before them, with their nozzles `pitch` rows apart, cover exactly
// the rows from the group's first head row up to the group's feed. `span` receives that feed.
bool FeedGroupsPrintWholeRows(const QomaSection& section, int32_t pitch, int32_t group, int64_t* span) {
    if (section.feedCount <= 0 || section.feedCount % group != 0) return false;
    for (int32_t start = 0; start < section.feedCount; start += group) {
        int64_t feed = 0;
        for (int32_t k = start; k < start + group; ++k) feed += section.feeds[k];
        if (feed <= 0) return false;
        int64_t nozzles = 0;
        for (int32_t k = start; k < start + group; ++k)
            nozzles += std::max(0, section.nozzleRanges[2 * k + 1] - section.nozzleRanges[2 * k]);
        if (nozzles != feed) return false;
        // A group beyond any head's reach is not worked through row by row (taken as losing rows).
        if (feed * group > kLargestGroupRowsTimesPasses) return false;
        // As many nozzles as rows: each row printed by exactly one of them.
        for (int64_t row = 0; row < feed; ++row) {
            int32_t passes = 0;
            int64_t offset = 0;
            for (int32_t k = start; k < start + group; ++k) {
                const int64_t n = row - offset;
                if (n >= 0 && n % pitch == 0 && n / pitch >= section.nozzleRanges[2 * k] &&
                    n / pitch < section.nozzleRanges[2 * k + 1])
                    ++passes;
                offset += section.feeds[k];
            }
            if (passes != 1) return false;
        }
        *span = std::max(*span, feed);
    }
    return true;
}

constexpr int16_t kClosingSection = 2;

// A switch restarts the plan of slot 1 (to monochrome) or slot 0 (back to colour) at a row below passes
// already written, and keeps the new plan's nozzles off the rows above the planner's top limit. An entry
// whose passes print neighbouring rows takes over at any row. An interleaved one leaves each row to
// several passes, so a switch loses no row only when every feed group of the entry prints a whole run of
// rows, the checks for a switch fall on group boundaries (colour checks once a group; monochrome ones
// every `monoPassesPerCheck` passes) and the gap end reaches over a whole group, bringing the head to the
// colour after a gap no later than its first row. A weave that fails any of these loses rows at a switch.
bool SwitchRestartLosesRows(const QomaJob* job) {
    const QomaHeadTable* head = job->head;
    const QomaWeaveTable* weave = Model_GetWeaveTable(job->model);
    const int32_t group = head->passesPerFeedGroup > 0 ? head->passesPerFeedGroup : 1;
    for (const int32_t slot : {0, 1}) {
        const int16_t index = weave->slots[slot];
        if (index < 0 || static_cast<uint32_t>(index) >= weave->entryCount) continue;
        const QomaWeaveEntry& entry = weave->entries[index];
        if (entry.pitch <= 1) continue;
        if (head->monoPassesPerCheck % group != 0) return true;
        int64_t span = 0;
        for (uint32_t s = 0; s < entry.sectionCount; ++s) {
            const QomaSection& section = entry.sections[s];
            // The closing section ends the page: no restart runs into it.
            if (section.kind == kClosingSection) continue;
            if (!FeedGroupsPrintWholeRows(section, entry.pitch, group, &span)) return true;
        }
        if (static_cast<int64_t>(head->gapEnd) < span - 1) return true;
    }
    return false;
}

int32_t ColourSplit(const QomaHeadTable* head) {
    return head->planeCodeTablePresent && head->planeCodeWidth > 0 ? head->planeCodeWidth : 1;
}

int32_t Mask_AllocPatternSet(QomaJob* job, const QomaMaskSetRecord& record, QomaMaskSetTables* set) {
    const QomaHeadTable* head = job->head;
    for (uint16_t i = 0; i < record.count; ++i)
        if (2 * static_cast<int32_t>(record.values[i]) + 1 >= head->maskPatternCount)
            return kQomaBadModelDefinition;
    if (head->maskRowCount == 0 || record.count == 0) return kQomaBadModelDefinition;
    set->rows = record.count;
    set->tableSize = set->rows * kMaskRowBytes;
    const size_t bytes = static_cast<size_t>(head->maskRowCount) * static_cast<size_t>(set->tableSize);
    set->table = QomaAllocArray<uint8_t>(&job->callbacks, bytes);
    set->inverted = QomaAllocArray<uint8_t>(&job->callbacks, bytes);
    if (set->table == nullptr || set->inverted == nullptr) return kQomaMaskTablesNotAllocated;
    const int32_t kind = record.flags == 1 ? 1 : 2;
    Mask_BuildTable(head, kind, head->maskRowCount, record.values, record.count, set->table, set->inverted);
    return kQomaOk;
}

int32_t Mask_AllocCycleSet(QomaJob* job, const QomaMaskSetRecord& record, QomaMaskSetTables* set) {
    const QomaHeadTable* head = job->head;
    const int32_t s = record.flags == 4 ? 1 : 2;
    const uint32_t* patterns = s == 1 ? head->cyclePatterns1 : head->cyclePatterns2;
    const uint16_t words = s == 1 ? head->cyclePattern1Count : head->cyclePattern2Count;
    const uint8_t* shifts = s == 1 ? head->shiftList1 : head->shiftList2;
    const uint16_t count = s == 1 ? head->shift1Count : head->shift2Count;
    if (words < 2 || count == 0) return kQomaBadModelDefinition;
    set->rows = Mask_CycleRows(s, shifts, count, record.count);
    // A list that turns the pattern back on itself has no period; an empty record has no rows.
    if (set->rows <= 0) return kQomaBadWeave;
    set->tableSize = set->rows * kMaskRowBytes;
    set->table = QomaAllocArray<uint8_t>(&job->callbacks, static_cast<size_t>(set->tableSize));
    set->inverted = QomaAllocArray<uint8_t>(&job->callbacks, static_cast<size_t>(set->tableSize));
    if (set->table == nullptr || set->inverted == nullptr) return kQomaCycleMasksNotAllocated;
    const uint64_t pattern = static_cast<uint64_t>(patterns[0]) << 32 | patterns[1];
    Mask_BuildCycleTable(s, pattern, shifts, count, set->rows, set->table, set->inverted);
    return kQomaOk;
}

}  // namespace

int32_t Job_SizeRows(QomaJob* job, const QomaGeometry* geometry) {
    const QomaHeadTable* head = job->head;
    // Dots of 1, 2, 4 or 8 bits fill whole bytes.
    if (head->bitsPerDot == 0 || 8 % head->bitsPerDot != 0) return kQomaBadWeave;
    QomaPageBlock& page = job->page;
    page.inputBytesPerOutputByte = head->inputBytesPerOutputByte;
    page.stepBytes = head->bitsPerDot * head->bitsPerDot * head->inputBytesPerOutputByte;
    const int64_t unit = page.inputBytesPerOutputByte;
    const int64_t stride =
        (static_cast<int64_t>(geometry->bytesPerRow) + page.stepBytes + unit - 1) / unit * unit;
    if (stride > INT32_MAX / 4) return kQomaBadArgument;
    page.ringStride = static_cast<int32_t>(stride);
    page.bandBytesPerRow = static_cast<int32_t>((stride / unit + 2) & ~int64_t{1});
    page.bandBuffer = QomaAllocArray<uint8_t>(&job->callbacks, static_cast<size_t>(page.bandBytesPerRow));
    return page.bandBuffer != nullptr ? kQomaOk : kQomaBandBufferNotAllocated;
}

int32_t Job_CreateOutput(QomaJob* job, const QomaGeometry* geometry) {
    const QomaCallbacks* callbacks = &job->callbacks;
    QomaPageBlock& page = job->page;
    const QomaPageShape shape{geometry->bytesPerRow, geometry->planeCount};
    int32_t code = LineRing_New(callbacks, shape, job->ringHeight, page.ringStride, &job->lineRing);
    if (code != kQomaOk) return code;
    code = CmdOut_New(callbacks, Model_GetCommandTable(job->model), page.bandBytesPerRow, &job->cmdOut);
    if (code != kQomaOk) return code;
    page.blankRow = QomaAllocArray<uint8_t>(
        callbacks, static_cast<size_t>(page.inputBytesPerOutputByte) * page.bandBytesPerRow);
    return page.blankRow != nullptr ? kQomaOk : kQomaBlankRowNotAllocated;
}

int32_t Job_InstallConvertersE(QomaJob* job) {
    // Converters exist for 1, 2, 4, 8 and 16 input bytes an output byte only.
    job->passE.converters = PassConvertE_Slots(job->head->inputBytesPerOutputByte);
    if (job->passE.converters == nullptr) return kQomaBadWeave;
    const QomaHeadTable* head = job->head;
    for (uint16_t r = 0; r < head->maskSetCount; ++r) {
        const QomaMaskSetRecord& record = head->maskSets[r];
        if ((record.flags & kQomaMaskSetByteMask) == 0) continue;
        job->e.byteMaskCount = record.values != nullptr ? record.count : 0;
        job->e.byteMasks = record.values;
        break;
    }
    return kQomaOk;
}

int32_t Job_AllocShiftTables(QomaJob* job) {
    job->e.phaseCount = job->head->hPhaseCount;
    if (job->e.phaseCount < 1) return kQomaBadWeave;
    const int64_t sets = 2 * static_cast<int64_t>(job->e.byteMaskCount) + 1;
    const int64_t entries = sets * PageShiftSetEntries(job->page.inputBytesPerOutputByte, job->e.phaseCount);
    if (entries > INT32_MAX / 2) return kQomaShiftTablesNotAllocated;
    job->e.pageTables = QomaAllocArray<uint16_t>(&job->callbacks, static_cast<size_t>(entries));
    if (job->e.pageTables == nullptr) return kQomaShiftTablesNotAllocated;
    if (job->e.byteMaskCount == 0) return kQomaOk;
    job->e.byteMaskComplement =
        QomaAllocArray<uint16_t>(&job->callbacks, static_cast<size_t>(job->e.byteMaskCount));
    if (job->e.byteMaskComplement == nullptr) return kQomaByteMaskComplementNotAllocated;
    for (int32_t i = 0; i < job->e.byteMaskCount; ++i)
        job->e.byteMaskComplement[i] = static_cast<uint16_t>(~job->e.byteMasks[i]);
    return kQomaOk;
}

int32_t Mask_AllocSets(QomaJob* job) {
    const QomaHeadTable* head = job->head;
    int32_t count = 0;
    while (count < head->maskSetCount && IsMaskSet(head->maskSets[count].flags)) ++count;
    if (count == 0) return kQomaOk;
    job->e.maskSets = QomaAllocArray<QomaMaskSetTables>(&job->callbacks, static_cast<size_t>(count));
    if (job->e.maskSets == nullptr) return kQomaMaskSetListNotAllocated;
    job->e.maskSetCount = count;
    for (int32_t i = 0; i < count; ++i) {
        const QomaMaskSetRecord& record = head->maskSets[i];
        QomaMaskSetTables* set = &job->e.maskSets[i];
        const int32_t code = IsPatternSet(record.flags) ? Mask_AllocPatternSet(job, record, set)
                                                        : Mask_AllocCycleSet(job, record, set);
        if (code != kQomaOk) return code;
    }
    return kQomaOk;
}

int32_t Job_AllocFeatureBuffers(QomaJob* job) {
    const QomaHeadTable* head = job->head;
    const QomaCallbacks* callbacks = &job->callbacks;
    if (head->densityPresent) {
        job->e.density = QomaAllocArray<QomaDensityRecord>(callbacks, static_cast<size_t>(job->page.planeCount));
        if (job->e.density == nullptr) return kQomaDensityRecordsNotAllocated;
    }
    if (head->repeatPlanePresent) {
        job->e.repeatPlane = QomaAllocArray<int16_t>(callbacks, 1);
        if (job->e.repeatPlane == nullptr) return kQomaRepeatPlaneIndexNotAllocated;
        *job->e.repeatPlane = -1;
    }
    if (head->dotSwitchPresent) {
        const int32_t steps = PassPlan_Kind1Length(job->planner);
        if (steps < 0) return kQomaDotSwitchNotAllocated;
        job->e.dotSwitch = QomaAllocArray<QomaDotSwitchRecord>(callbacks, 1);
        if (job->e.dotSwitch == nullptr) return kQomaDotSwitchNotAllocated;
        QomaDotSwitchRecord& record = *job->e.dotSwitch;
        record.feedSteps = steps;
        if (steps == 0) return kQomaOk;
        for (int32_t** array : {&record.cycleSpan, &record.phase, &record.mark, &record.start, &record.end}) {
            *array = QomaAllocArray<int32_t>(callbacks, static_cast<size_t>(steps));
            if (*array == nullptr) return kQomaDotSwitchNotAllocated;
        }
    }
    return kQomaOk;
}

int32_t Job_AllocColourCodes(QomaJob* job) {
    const QomaHeadTable* head = job->head;
    const int32_t w = ColourSplit(head);
    const int32_t b = head->planeCodeTablePresent && !head->switching ? w : 1;
    int32_t width = b;
    if (head->repeatPlanePresent)
        width = head->repeatCount * b;
    else if (head->dotSwitchPresent)
        width = b + 1;
    job->e.colourCodeWidth = width;
    const size_t bytes = static_cast<size_t>(job->page.planeCount) * static_cast<size_t>(width);
    job->e.colourCodes = QomaAllocArray<uint8_t>(&job->callbacks, bytes);
    if (job->e.colourCodes == nullptr) return kQomaColourCodesNotAllocated;
    if (!head->switching) return kQomaOk;
    if (head->planeCodeTablePresent)
        job->e.monoCodeWidth = w;
    else if (head->switchFlags & 4)
        job->e.monoCodeWidth = head->monoCodeCount;
    else
        job->e.monoCodeWidth = 1;
    if (job->e.monoCodeWidth == 0) return kQomaOk;
    job->e.monoCodes = QomaAllocArray<uint8_t>(&job->callbacks, static_cast<size_t>(job->e.monoCodeWidth));
    return job->e.monoCodes != nullptr ? kQomaOk : kQomaColourCodesNotAllocated;
}

int32_t Job_BuildE(QomaJob* job, const QomaGeometry* geometry) {
    const QomaCallbacks* callbacks = &job->callbacks;
    const QomaMode mode{job->modeNumber, job->variant};
    int32_t code = Model_New(&mode, callbacks, kQomaGenerationE, &job->model);
    if (code != kQomaOk) return code;
    job->head = Model_GetHeadTable(job->model);
    const QomaHeadTable* head = job->head;
    if ((code = Job_InstallConvertersE(job)) != kQomaOk) return code;
    if ((code = Job_SizeRows(job, geometry)) != kQomaOk) return code;
    if ((code = Job_AllocShiftTables(job)) != kQomaOk) return code;
    if ((code = PassPlan_New(callbacks, &job->correction, job->model, &job->planner)) != kQomaOk) return code;

    job->blankSkip = head->blankSkip;
    job->tailCheck = head->tailCheck;
    job->ringHeight = static_cast<int32_t>(head->ringHeight > INT32_MAX ? INT32_MAX : head->ringHeight);
    bool resize = false;
    if ((job->flags & 2) && job->tailCheck) {
        job->tailCheck = 0;
        resize = true;
    }
    if (((job->flags & 4) || job->variant == 2) && head->switching) {
        SwitchSwitchingOff(job);
        resize = true;
    }
    // Known only now whether the job switches, which brings slot 1 into the blank-row skipping.
    if (Job_SkipsBlankRowsOnInterleavedWeave(job)) return kQomaBadWeave;
    job->e.colourSplit = ColourSplit(head);
    if (resize) {
        int32_t negatedSpread = 0;
        job->ringHeight = PassPlan_HeadSpan(job->planner, job->e.colourSplit, &negatedSpread);
        const int64_t skipRows = static_cast<int64_t>(head->skipWindowEnd) - negatedSpread + 1;
        if (job->blankSkip && skipRows > job->ringHeight)
            job->ringHeight = static_cast<int32_t>(skipRows > INT32_MAX / 2 ? INT32_MAX / 2 : skipRows);
    }
    // A ring lower than the passes reach would hand a slot to a new row before a pass has printed the old
    // one.
    if (job->ringHeight < PassPlan_RowsNeeded(job->planner, job->e.colourSplit)) return kQomaBadWeave;
    if (head->switching && SwitchRestartLosesRows(job)) return kQomaBadWeave;
    if ((code = Mask_AllocSets(job)) != kQomaOk) return code;

    if ((code = Job_CreateOutput(job, geometry)) != kQomaOk) return code;
    if ((code = Job_AllocFeatureBuffers(job)) != kQomaOk) return code;
    return Job_AllocColourCodes(job);
}

void Job_FreeE(QomaJob* job) {
    const QomaCallbacks* callbacks = &job->callbacks;
    QomaJobE& e = job->e;
    QomaFree(callbacks, e.pageTables);
    QomaFree(callbacks, e.byteMaskComplement);
    QomaFree(callbacks, e.monoCodes);
    QomaFree(callbacks, e.density);
    QomaFree(callbacks, e.repeatPlane);
    if (e.dotSwitch != nullptr) {
        QomaDotSwitchRecord& record = *e.dotSwitch;
        for (int32_t** array : {&record.cycleSpan, &record.phase, &record.mark, &record.start, &record.end})
            QomaFree(callbacks, *array);
    }
    QomaFree(callbacks, e.dotSwitch);
    if (e.maskSets != nullptr) {
        for (int32_t i = 0; i < e.maskSetCount; ++i) {
            QomaFree(callbacks, e.maskSets[i].table);
            QomaFree(callbacks, e.maskSets[i].inverted);
        }
    }
    QomaFree(callbacks, e.maskSets);
    QomaFree(callbacks, e.colourCodes);
}

int64_t Job_WorkSize(const QomaJob* job) {
    const QomaHeadTable* head = job->head;
    const QomaJobE& e = job->e;
    const QomaPageBlock& page = job->page;
    const int64_t n = e.byteMaskCount;
    int64_t size = (static_cast<int64_t>(page.inputBytesPerOutputByte) + 1) * page.bandBytesPerRow +
                   (2 * n + 1) * ShiftSetBytes(job) +
                   static_cast<int64_t>(page.planeCount) * e.colourCodeWidth + 2 * n +
                   static_cast<int64_t>(sizeof(QomaJob));
    if (head->switching) size += e.monoCodeWidth;
    if (head->densityPresent) size += kDensityRecordBytes * page.planeCount;
    if (head->repeatPlanePresent) size += kRepeatPlaneBytes;
    if (e.dotSwitch != nullptr) size += kDotSwitchRecordBytes + kDotSwitchStepBytes * e.dotSwitch->feedSteps;
    for (int32_t i = 0; i < e.maskSetCount; ++i) {
        const int64_t tables = IsPatternSet(head->maskSets[i].flags) ? 2 * int64_t{head->maskRowCount} : 2;
        size += tables * e.maskSets[i].tableSize + kMaskSetRecordBytes;
    }
    return size;
}
