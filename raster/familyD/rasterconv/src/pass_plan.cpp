// The pass planner's page operations: plane offsets and groups, entry selection, pass stepping,
// restarts with another weave slot and the closing window at the page tail.

#include "rasterconv/pass_plan.h"

#include "rasterconv/alloc.h"
#include "weave_math.h"

namespace {

// The head-offset correction of a weave plane in rows, from its position on the head relative to the
// farthest plane: ((((pmax - p) x c x 10) / pmax) x row resolution / 25400 + s) / 10, every division
// truncating, the value before the last division taken as 16 bits.
int32_t CorrectionRows(const QomaPassPlan* planner, int32_t weavePlane) {
    // The correction is read through a pointer at each call, so a new value counts the next time
    // offsets are worked out.
    const QomaWeaveTable* weave = planner->weave;
    const int32_t c = *planner->correction;
    if (!weave->correctionEnabled || c == 0) return 0;
    int32_t pmax = 0;
    for (int32_t i = 0; i < weave->planeCount; ++i)
        if (weave->planePositions[i] > pmax) pmax = weave->planePositions[i];
    // Covers both an empty plane list and positions that are all zero or below, and keeps the
    // division by pmax from dividing by zero.
    if (pmax == 0) return 0;
    const int32_t p = weave->planePositions[weavePlane];
    // The value before the last division is in tenths of a row, so adding five with the sign of c
    // rounds to the nearest row. With pmax 1000, p 0, c 100 and a row resolution of 600, scaled is
    // 1000, 600000 / 25400 gives 23, plus 5 makes 28, and the result is 2 rows.
    const int32_t s = c > 0 ? 5 : -5;
    const int32_t scaled = (pmax - p) * c * 10 / pmax;
    const int16_t beforeLast = static_cast<int16_t>(scaled * weave->rowResolution / 25400 + s);
    return beforeLast / 10;
}

// Returns the first weave plane that carries the colour code, or -1. PassPlan_StartPage turns -1
// into an error, while PassPlan_InkRowOffset reads it as an offset of 0.
int32_t WeavePlaneOf(const QomaWeaveTable* weave, uint8_t colourCode) {
    for (int32_t i = 0; i < weave->planeCount; ++i)
        if (weave->planeList[i] == colourCode) return i;
    return -1;
}

// A negative slot index marks an empty slot and gives null, which callers have to handle.
const QomaWeaveEntry* SlotEntry(const QomaPassPlan* planner, int32_t slot) {
    const int16_t index = planner->weave->slots[slot];
    return index < 0 ? nullptr : &planner->weave->entries[index];
}

// Needs at least one entry in the weave table; the count is not checked here.
const QomaWeaveEntry* FirstKeptEntry(const QomaPassPlan* planner) {
    return &planner->weave->entries[0];
}

// The entry whose pitch measures the head: generation E takes slot 0's, generation D the first kept.
const QomaWeaveEntry* SpanEntry(const QomaPassPlan* planner) {
    // An empty slot 0 on generation E falls back to the first kept entry, so the result is never
    // null.
    const QomaWeaveEntry* entry = planner->generation == kQomaGenerationE ? SlotEntry(planner, 0) : nullptr;
    return entry != nullptr ? entry : FirstKeptEntry(planner);
}

// Rows from a plane's first to its last nozzle row when it prints `multiplier` planes' nozzles.
int64_t NozzleReach(const QomaPassPlan* planner, int32_t multiplier) {
    // A multiplier below 1 counts as 1. There is one gap fewer than there are nozzles: 180 nozzles
    // at pitch 6 reach 6 x 179 = 1074 rows.
    const int64_t nozzles = static_cast<int64_t>(planner->weave->nozzlesPerPlane) * (multiplier < 1 ? 1 : multiplier);
    return static_cast<int64_t>(SpanEntry(planner)->pitch) * (nozzles - 1);
}

// Step 1 of the closing window: the bottom row plus the closing length in rows.
int64_t ClosingBase(const QomaPassPlan* planner) {
    const QomaWeaveTable* weave = planner->weave;
    // The subtraction makes the result one less than the plain quotient in most cases. With a row
    // resolution of 600, a closing length of 100 and a row unit of 254, 59747 / 254 gives 235,
    // where 60000 / 254 would give 236. The product is taken in 64 bits so that it cannot
    // overflow.
    return (static_cast<int64_t>(weave->rowResolution) * weave->closingLength - weave->rowUnit + 1) /
               weave->rowUnit +
           planner->bottomRow;
}

// Step 2: the closing row, from the override or from the closing sections of the slot-3 entry.
int32_t ClosingRow(const QomaPassPlan* planner, int64_t c) {
    // A non-zero override replaces the sections altogether; they are not looked at.
    if (planner->closingLengthOverride != 0) return WeaveClampRow(c + planner->closingLengthOverride);
    int64_t largestFirst = 0, smallestLast = 0;
    if (const QomaWeaveEntry* closingEntry = SlotEntry(planner, 3)) {
        bool any = false;
        for (uint32_t s = 0; s < closingEntry->sectionCount; ++s) {
            const QomaSection& section = closingEntry->sections[s];
            if (section.kind != 2) continue;
            // The first kind 2 section sets largestFirst even when its value is negative, whereas
            // smallestLast starts at 0 and can only go down. Sections with first -12 and -4 and a
            // smallest last of -30 give c - 4 + 30 = c + 26.
            if (!any || section.first > largestFirst) largestFirst = section.first;
            if (section.last < smallestLast) smallestLast = section.last;
            any = true;
        }
        // On generation E a slot-3 entry without a kind 2 section pulls the closing row far above
        // c. An empty slot 3 leaves both values at 0, so the closing row is then c itself.
        if (!any && planner->generation == kQomaGenerationE) largestFirst = -32768;
    }
    return WeaveClampRow(c + largestFirst - smallestLast);
}

// The pointer leads into the plan's own section array, so it must not be kept beyond
// Weave_FreePlan.
const QomaSection* PlanSectionOfKind(const QomaPagePlan& plan, int16_t kind, bool last = false) {
    const QomaSection* found = nullptr;
    for (uint32_t s = 0; s < plan.sectionCount; ++s) {
        if (plan.sections[s].kind != kind) continue;
        found = &plan.sections[s];
        if (!last) break;
    }
    return found;
}

// Searches the weave table's entry, not the page plan, so it works without a page. A null entry is
// accepted so that the result of SlotEntry can be passed straight in.
const QomaSection* FirstSectionOfKind(const QomaWeaveEntry* entry, int16_t kind) {
    if (entry == nullptr) return nullptr;
    for (uint32_t s = 0; s < entry->sectionCount; ++s)
        if (entry->sections[s].kind == kind) return &entry->sections[s];
    return nullptr;
}

// Pass numbers run through the four parts in order, from 0 to this sum less one.
int32_t TotalPasses(const QomaPagePlan& plan) {
    return plan.lengths[0] + plan.lengths[1] + plan.lengths[2] + plan.lengths[3];
}

// Negative first rows stay where they are. A shift of 20 moves a section from 0 to 20 but leaves
// one at -8 alone. The sum is made in 64 bits and then clamped.
void MoveFirstPositions(QomaPagePlan& plan, int32_t shift) {
    for (uint32_t s = 0; s < plan.sectionCount; ++s)
        if (plan.sections[s].first >= 0)
            plan.sections[s].first = WeaveClampRow(static_cast<int64_t>(plan.sections[s].first) + shift);
}

}  // namespace

// The planner borrows the callbacks, the correction value and the model's weave table, so all
// three must outlive it. The out pointer is written only on success.
int32_t PassPlan_New(const QomaCallbacks* callbacks, const int16_t* correction, const QomaModel* model,
                     QomaPassPlan** out) {
    // The array pointers are not set in this function, yet PassPlan_StartPage and PassPlan_Delete
    // pass them to the free routine first, so the block has to arrive with them in a state that
    // can be freed.
    QomaPassPlan* planner = QomaAllocArray<QomaPassPlan>(callbacks, 1);
    if (planner == nullptr) return kQomaPlannerNotAllocated;
    planner->callbacks = callbacks;
    planner->correction = correction;
    planner->weave = Model_GetWeaveTable(model);
    planner->closingLengthOverride = Model_GetHeadTable(model)->closingOverride;
    planner->generation = model->generation;
    *out = planner;
    return kQomaOk;
}

void PassPlan_Delete(QomaPassPlan* planner) {
    if (planner == nullptr) return;
    // The page arrays go first because releasing them still reads the callbacks from the planner.
    PassPlan_EndPage(planner);
    planner->callbacks->Free(planner);
}

// Sets up the offsets and limits of a page but builds no passes; PassPlan_SelectEntry does that
// next, from the bottom row and offsets stored here. If a colour is missing from the weave table,
// the function returns early and does not write firstHeadRow.
int32_t PassPlan_StartPage(QomaPassPlan* planner, int32_t lastPrintableRow, int32_t planeCount,
                           const uint8_t* colourCodes, int16_t planeSet, int32_t* firstHeadRow) {
    PassPlan_EndPage(planner);
    QomaPagePlan& plan = planner->plan;
    for (int32_t& length : plan.lengths) length = 0;
    planner->passNumber = 0;
    planner->restartShift = 0;
    planner->closingRow = 0;
    plan.flags = 0;
    planner->bottomRow = plan.bottomLimit = lastPrintableRow;
    plan.topLimit = 0;

    const QomaWeaveTable* weave = planner->weave;
    int32_t rawOffsets[kQomaMaxPlanes] = {};
    int32_t stored = 0;
    for (int32_t p = 0; p < planeCount && p < kQomaMaxPlanes; ++p) {
        // Filtered planes leave no hole. With planes 0 and 2 in the plane set, they are stored as
        // 0 and 1, and the plane argument of the later calls is this stored index, not the
        // caller's original one.
        if (weave->planeFilter && (planeSet & (1 << p)) == 0) continue;
        const int32_t w = WeavePlaneOf(weave, colourCodes[p]);
        if (w < 0) return kQomaPlaneColourMissing;
        rawOffsets[stored] = weave->rowOffsets[w];
        planner->planeOffsets[stored] =
            static_cast<int16_t>(-rawOffsets[stored] + CorrectionRows(planner, w));
        ++stored;
    }
    int32_t minPlane = 0, maxPlane = 0, m = 0;
    for (int32_t k = 0; k < stored; ++k) {
        // Strict comparisons keep the earliest plane on a tie. The value m uses the raw offsets
        // without correction and never rises above 0.
        if (planner->planeOffsets[k] < planner->planeOffsets[minPlane]) minPlane = k;
        if (planner->planeOffsets[k] > planner->planeOffsets[maxPlane]) maxPlane = k;
        if (-rawOffsets[k] < m) m = -rawOffsets[k];
    }
    // Saved before the loop, because the loop brings this very element to 0. Afterwards the
    // largest offset is 0 and the others are at or below it: raw offsets 0, 8 and 16 without
    // correction become 0, -8 and -16.
    const int16_t largest = planner->planeOffsets[maxPlane];
    for (int32_t k = 0; k < stored; ++k) {
        planner->planeOffsets[k] = static_cast<int16_t>(planner->planeOffsets[k] - largest);
        // Groups come from the raw offsets, so the head correction cannot split planes that share
        // one. Raw offsets 8, 0, 8, 16 give the groups 1, 0, 1, 2.
        int16_t rank = 0;  // distinct raw offsets below this plane's
        for (int32_t j = 0; j < stored; ++j) {
            bool seenBefore = false;
            for (int32_t i = 0; i < j; ++i)
                if (rawOffsets[i] == rawOffsets[j]) seenBefore = true;
            if (!seenBefore && rawOffsets[j] < rawOffsets[k]) ++rank;
        }
        planner->planeGroups[k] = rank;
    }
    // These two indices feed PassPlan_MinOffset and the head-row calculations. In the example of
    // 0, -8 and -16, m is -16 and the smallest offset is -16, so the two cancel and the first head
    // row is the weave table's own.
    planner->minPlane = minPlane;
    planner->maxPlane = maxPlane;
    *firstHeadRow =
        WeaveClampRow(static_cast<int64_t>(weave->firstHeadRow) + m - planner->planeOffsets[minPlane]);
    return kQomaOk;
}

// Call after PassPlan_StartPage, which sets the bottom row and the plane offsets used for
// building.
int32_t PassPlan_SelectEntry(QomaPassPlan* planner, int32_t slot, int32_t* headRow) {
    int32_t code = Weave_SelectPattern(planner, slot);
    if (code == kQomaOk)
        code = Weave_BuildPlan(planner, planner->bottomRow, PassPlan_MinOffset(planner), true);
    if (code != kQomaOk) return code;
    const QomaPagePlan& plan = planner->plan;
    // The first section of kind 0 or 1 gives the starting row. If the plan has neither, the
    // current row keeps its earlier value and that is what the caller receives.
    for (uint32_t s = 0; s < plan.sectionCount; ++s) {
        if (plan.sections[s].kind == 0 || plan.sections[s].kind == 1) {
            planner->currentRow = plan.sections[s].first;
            break;
        }
    }
    *headRow = planner->currentRow;
    return kQomaOk;
}

void PassPlan_EndPage(QomaPassPlan* planner) {
    Weave_FreePlan(planner);
}

// Releases the plan's tables and the pass buffers together. This can happen twice in a row, for
// example when PassPlan_Delete follows PassPlan_EndPage, so each pointer must be left fit to free
// again. Part lengths, flags, limits, pitch and the pass number are not touched.
void Weave_FreePlan(QomaPassPlan* planner) {
    QomaPagePlan& plan = planner->plan;
    const QomaCallbacks* callbacks = planner->callbacks;
    QomaFree(callbacks, plan.closingTable);
    QomaFree(callbacks, plan.runInTable);
    QomaFree(callbacks, plan.sections);
    QomaFree(callbacks, planner->pass.rowOffsets);
    QomaFree(callbacks, planner->pass.markings);
    QomaFree(callbacks, planner->pass.maskIndices);
    plan.sectionCount = 0;
    plan.nozzleCount = 0;
    // Must fall to 0 with the pass arrays, or it would claim room that has been given back.
    planner->arraysCapacity = 0;
}

int32_t PassPlan_CurrentRow(const QomaPassPlan* planner) {
    return planner->currentRow;
}

// Works out the current pass for one plane without stepping. The result lives in the planner's
// single pass buffer, which the next call for another plane, a step or a tail query overwrites, so
// use it before calling again.
int32_t PassPlan_GetPass(QomaPassPlan* planner, int32_t plane, const QomaPass** pass, int32_t* nozzleCount,
                         int32_t* pitch) {
    if (!Weave_PassRows(planner, planner->passNumber, planner->planeOffsets[plane]))
        return kQomaNoCurrentPass;
    *pass = &planner->pass;
    *nozzleCount = planner->plan.nozzleCount;
    *pitch = planner->plan.pitch;
    return kQomaOk;
}

int32_t PassPlan_NextPass(QomaPassPlan* planner, int32_t* headRow, bool* end) {
    *end = false;
    // With 12 passes, pass 11 is the last. The end is reported with success, and the pass number
    // and head row stay as they are.
    if (planner->passNumber + 1 == TotalPasses(planner->plan)) {
        *end = true;
        *headRow = planner->currentRow;
        return kQomaOk;
    }
    // The head row is taken from the plane with the largest offset, which is 0 once
    // PassPlan_StartPage has normalised the offsets.
    if (!Weave_PassRows(planner, planner->passNumber + 1, planner->planeOffsets[planner->maxPlane]))
        return kQomaNoNextPass;
    // Stepped only after the rows were found, so a failure leaves the pass number and current row
    // unchanged.
    ++planner->passNumber;
    planner->currentRow = *headRow = planner->pass.headRow;
    return kQomaOk;
}

// Drops the current plan and builds another from the given slot. A negative slot means slot 0 with
// a new bottom row. That case and slot 3 keep the pass number and continue from it, while slots 0
// to 2 begin again at pass 0.
int32_t PassPlan_Restart(QomaPassPlan* planner, int32_t slot, int32_t row, int32_t* headRow) {
    PassPlan_EndPage(planner);
    int32_t code = Weave_SelectPattern(planner, slot < 0 ? 0 : slot);
    if (code != kQomaOk) return code;
    QomaPagePlan& plan = planner->plan;
    const bool generationE = planner->generation == kQomaGenerationE;
    if (slot == 3) {
        // A downward shift from an earlier restart is carried over to the closing plan; an upward
        // one is not. The closing row used as the new bottom comes from PassPlan_TailWindow, which
        // therefore has to run before a restart with slot 3.
        if (planner->restartShift > 0) MoveFirstPositions(plan, planner->restartShift);
        planner->bottomRow = planner->closingRow;
    } else if (slot < 0) {
        planner->bottomRow = row;
    } else {
        planner->restartShift = row;
        planner->passNumber = 0;
        // Generation E moves the plan down only; a move up of slots 0 and 1 is the first section's alone.
        if (!generationE || slot == 2 || row > 0) MoveFirstPositions(plan, row);
    }
    code = Weave_BuildPlan(planner, planner->bottomRow, PassPlan_MinOffset(planner), true);
    if (code != kQomaOk) return code;
    if (generationE && slot == 1 && plan.sectionCount > 0) {
        QomaSection& first = plan.sections[0];
        // The flag is cleared once it has been used, so the first section is placed at the
        // smallest plane offset only one time. Without the flag, a negative row moves this section
        // alone: first 40 with row -12 becomes 28.
        if (plan.flags & kQomaPlanGapAtFirstRow) {
            first.first = PassPlan_MinOffset(planner);
            plan.flags = static_cast<uint16_t>(plan.flags & ~kQomaPlanGapAtFirstRow);
        } else if (row < 0) {
            first.first = WeaveClampRow(static_cast<int64_t>(first.first) + row);
        }
    }
    if (!Weave_PassRows(planner, planner->passNumber, planner->planeOffsets[planner->maxPlane]))
        return kQomaNoRestartPass;
    planner->currentRow = *headRow = planner->pass.headRow;
    return kQomaOk;
}

// Finds the head row of the first pass after parts 0 and 1 without moving the current pass, though
// the pass buffer is overwritten. Lengths 4, 20, 3, 0 ask for pass 24. When both tail parts are
// empty, the flag is false and headRow is not written.
int32_t PassPlan_TailStart(QomaPassPlan* planner, int32_t* headRow, bool* flag) {
    const QomaPagePlan& plan = planner->plan;
    *flag = plan.lengths[2] != 0 || plan.lengths[3] != 0;
    if (!*flag) return kQomaOk;
    if (!Weave_PassRows(planner, plan.lengths[0] + plan.lengths[1], planner->planeOffsets[planner->maxPlane]))
        return kQomaNoTailStart;
    *headRow = planner->pass.headRow;
    return kQomaOk;
}

// Finds the pass from which the head's last nozzle reaches the closing base, and gives the window
// from there to the closing row. On generation E, PassPlan_ComputePlanEnd must have run first, as
// its stored result is used.
int32_t PassPlan_TailWindow(QomaPassPlan* planner, int32_t* start, int32_t* length, int32_t multiplier) {
    const QomaWeaveTable* weave = planner->weave;
    const QomaPagePlan& plan = planner->plan;
    const bool generationE = planner->generation == kQomaGenerationE;
    const int64_t c = ClosingBase(planner);
    // Generation E computes the closing row once, at page start.
    const int64_t closingRow = generationE ? planner->planEnd : ClosingRow(planner, c);
    // Kept for a later PassPlan_Restart with slot 3, and stored even if one of the checks below
    // fails.
    planner->closingRow = static_cast<int32_t>(closingRow);

    const QomaSection* last = nullptr;
    for (uint32_t s = 0; s < plan.sectionCount; ++s) {
        const int16_t kind = plan.sections[s].kind;
        if (kind == 1 || kind == 3 || kind == 6) last = &plan.sections[s];
    }
    if (last == nullptr) return kQomaNoTailSection;
    const int32_t pitch = plan.pitch;
    int64_t d = 0;
    // With this plan flag no pass is searched for: the window begins at the section's first row
    // plus the first nozzle of its starting feed step.
    if (weave->planFlags & 2) {
        d = last->first +
            static_cast<int64_t>(last->nozzleRanges[2 * (last->feedStart % last->feedCount)]) * pitch;
    } else {
        const int64_t nozzles = static_cast<int64_t>(weave->nozzlesPerPlane) * (generationE ? multiplier : 1);
        // The head row at which the last nozzle lies on c. For c 7000, pitch 6 and 180 nozzles it
        // is 7000 - 1074 = 5926.
        const int64_t target = c - static_cast<int64_t>(pitch) * (nozzles - 1);
        if (target < last->first) return kQomaTailWindowAboveSection;
        // A window below every pass of the plan is too short whatever the section's kind.
        const int64_t limit = TotalPasses(plan) + last->feedCount;
        // Dividing before multiplying jumps over whole feed cycles only, and the loop then adds
        // single passes. From first row 100 with 4 feeds and a cycle of 400 rows, (5926 - 100) /
        // 400 gives 14 cycles, so the search starts at pass 56.
        int64_t passes = (target - last->first) / last->cycleFeed * last->feedCount;
        // Checked before the count is narrowed to 32 bits, and again in the loop, so the search
        // always ends.
        if (passes > limit) return kQomaTailWindowTooShort;
        while (Weave_SectionRow(last, static_cast<int32_t>(passes)) < target)
            if (++passes > limit) return kQomaTailWindowTooShort;
        d = Weave_SectionRow(last, static_cast<int32_t>(passes));
        if (!generationE) {
            const int32_t previous = Weave_SectionStep(last, static_cast<int32_t>(passes) - 1);
            d += static_cast<int64_t>(last->nozzleRanges[2 * previous]) * pitch;
        }
        // The section's rows can be computed beyond its end, so the pass found must also lie
        // inside the plan part that holds it: part 1 for kind 1, part 2 for kind 6.
        if ((last->kind == 1 && passes >= plan.lengths[1]) || (last->kind == 6 && passes >= plan.lengths[2]))
            return kQomaTailWindowTooShort;
    }
    // The start also includes the smallest plane offset, which is 0 or negative, but the length is
    // counted from the unshifted row d.
    d = WeaveClampRow(d);
    *start = static_cast<int32_t>(d + PassPlan_MinOffset(planner));
    *length = static_cast<int32_t>(closingRow - d);
    return kQomaOk;
}

// A negative value leaves that limit alone. PassPlan_StartPage resets both, so set them after it.
void PassPlan_SetLimits(QomaPassPlan* planner, int32_t top, int32_t bottom) {
    if (top >= 0) planner->plan.topLimit = top;
    if (bottom >= 0) planner->plan.bottomLimit = bottom;
}

// Spans all planes of the weave table, not just those of the page. Low and high start at 0, so 0
// always lies within the spread. Offsets from -16 to 0 with a reach of 1074 give 1091 rows and a
// negated spread of -16.
int32_t PassPlan_HeadSpan(const QomaPassPlan* planner, int32_t multiplier, int32_t* negatedSpread) {
    const QomaWeaveTable* weave = planner->weave;
    int32_t low = 0, high = 0;
    for (int32_t w = 0; w < weave->planeCount; ++w) {
        const int32_t offset = -weave->rowOffsets[w] + CorrectionRows(planner, w);
        if (offset < low) low = offset;
        if (offset > high) high = offset;
    }
    if (negatedSpread != nullptr) *negatedSpread = low - high;
    return WeaveClampRow(NozzleReach(planner, multiplier) + (high - low) + 1);
}

int32_t PassPlan_RowsNeeded(const QomaPassPlan* planner, int32_t multiplier) {
    const QomaWeaveTable* weave = planner->weave;
    int32_t needed = PassPlan_HeadSpan(planner, multiplier);
    // What remains after taking off the reach is the plane spread plus one row, which every entry
    // below needs as well.
    const int32_t spread = static_cast<int32_t>(needed - NozzleReach(planner, multiplier));
    for (uint32_t e = 0; e < weave->entryCount; ++e) {
        const QomaWeaveEntry& entry = weave->entries[e];
        int32_t nozzles = 0;
        for (uint32_t s = 0; s < entry.sectionCount; ++s)
            for (int32_t i = 0; i < entry.sections[s].feedCount; ++i)
                if (entry.sections[s].nozzleRanges[2 * i + 1] > nozzles)
                    nozzles = entry.sections[s].nozzleRanges[2 * i + 1];
        // The second value of a range is exclusive, so the last nozzle is one below it. Pitch 8
        // with a largest end of 180 needs 8 x 179 + 17 = 1449 rows, more than the 1091 of the head
        // span above.
        const int32_t reach = entry.pitch * (nozzles - 1) + spread;
        if (reach > needed) needed = reach;
    }
    return needed;
}

// Builds a plan for each filled slot in turn and keeps the largest size in bytes. This replaces
// the current plan and ends the page, so it must not be called while a page is being stepped
// through.
int32_t PassPlan_MemorySize(QomaPassPlan* planner, int32_t bottomRow) {
    int32_t largest = 0;
    for (int32_t slot = 0; slot < kQomaSlotCount; ++slot) {
        if (planner->weave->slots[slot] < 0) continue;
        if (Weave_SelectPattern(planner, slot) != kQomaOk) continue;
        Weave_BuildPlan(planner, bottomRow, 0, false);
        const QomaPagePlan& plan = planner->plan;
        // With 10 passes in part 3 and a nozzle count of 100, the tables add 60 + 700 bytes on
        // generation E and 60 + 500 otherwise.
        const int32_t size = static_cast<int32_t>(plan.sectionCount * sizeof(QomaSection)) +
                             6 * plan.lengths[3] +
                             (planner->generation == kQomaGenerationE ? 7 : 5) * plan.nozzleCount;
        if (size > largest) largest = size;
    }
    PassPlan_EndPage(planner);
    return static_cast<int32_t>(sizeof(QomaPassPlan)) + largest;
}

int32_t PassPlan_PlaneOffset(const QomaPassPlan* planner, int32_t plane) {
    return planner->planeOffsets[plane];
}

int32_t PassPlan_PlaneGroup(const QomaPassPlan* planner, int32_t plane) {
    return planner->planeGroups[plane];
}

// Never above 0, so callers add it to move a row up and subtract it to widen a span.
int32_t PassPlan_MinOffset(const QomaPassPlan* planner) {
    const int32_t offset = planner->planeOffsets[planner->minPlane];
    return offset > 0 ? 0 : offset;
}

int32_t PassPlan_MaxOffsetPlane(const QomaPassPlan* planner) {
    return planner->maxPlane;
}

// Gives the raw weave offset without correction or normalisation. An unknown colour also gives 0
// and cannot be told apart from a real offset of 0.
int32_t PassPlan_InkRowOffset(const QomaPassPlan* planner, uint8_t colourCode) {
    const int32_t w = WeavePlaneOf(planner->weave, colourCode);
    return w < 0 ? 0 : planner->weave->rowOffsets[w];
}

// The largest single feed of the kind 1 section, or 0 without such a section. It reads the weave
// table, so no page is needed.
int32_t PassPlan_Kind1Feed(const QomaPassPlan* planner) {
    const QomaSection* main = FirstSectionOfKind(FirstKeptEntry(planner), 1);
    int32_t largest = 0;
    if (main != nullptr)
        for (int32_t i = 0; i < main->feedCount; ++i)
            if (main->feeds[i] > largest) largest = main->feeds[i];
    return largest;
}

// The widest nozzle range among the steps of the kind 3 section: ranges 0 to 90 and 10 to 120 give
// 110. On the error return, length is not written.
int32_t PassPlan_CycleLength(const QomaPassPlan* planner, int32_t* length) {
    const QomaSection* cycle = FirstSectionOfKind(FirstKeptEntry(planner), 3);
    if (cycle == nullptr) return kQomaNoCycleSection;
    *length = 0;
    for (int32_t i = 0; i < cycle->feedCount; ++i) {
        const int32_t span = cycle->nozzleRanges[2 * i + 1] - cycle->nozzleRanges[2 * i];
        if (span > *length) *length = span;
    }
    return kQomaOk;
}

// Returns the plan's nozzle count, the same value PassPlan_GetPass hands out; the number of passes
// is the sum made by TotalPasses.
int32_t PassPlan_PassCount(const QomaPassPlan* planner) {
    return planner->plan.nozzleCount;
}

// An empty slot 0 simply gives false, as it does in the three queries that follow.
bool PassPlan_HasKind0(const QomaPassPlan* planner) {
    return FirstSectionOfKind(SlotEntry(planner, 0), 0) != nullptr;
}

bool PassPlan_HasKind2(const QomaPassPlan* planner) {
    return FirstSectionOfKind(SlotEntry(planner, 0), 2) != nullptr;
}

bool PassPlan_EntryFlagA(const QomaPassPlan* planner) {
    const QomaWeaveEntry* entry = SlotEntry(planner, 0);
    return entry != nullptr && entry->reportFlag != 0;
}

bool PassPlan_EntryFlagB(const QomaPassPlan* planner) {
    const QomaWeaveEntry* entry = SlotEntry(planner, 0);
    return entry != nullptr && entry->secondReportFlag != 0;
}

bool PassPlan_HasFourthSlot(const QomaPassPlan* planner) {
    return planner->weave->slots[3] >= 0;
}

// Uses the bottom row, so call it after PassPlan_StartPage and before a restart replaces that row.
void PassPlan_ComputePlanEnd(QomaPassPlan* planner) {
    planner->planEnd = ClosingRow(planner, ClosingBase(planner));
}

int32_t PassPlan_PlanEnd(const QomaPassPlan* planner) {
    return planner->planEnd;
}

// Like PassPlan_HeadSpan, but with the offsets of the page's own planes: a reach of 1074 and a
// smallest offset of -16 give 1091.
int32_t PassPlan_TailSpan(const QomaPassPlan* planner, int32_t multiplier) {
    return WeaveClampRow(NozzleReach(planner, multiplier) - PassPlan_MinOffset(planner) + 1);
}

int32_t PassPlan_MainStart(const QomaPassPlan* planner) {
    const QomaSection* main = PlanSectionOfKind(planner->plan, 1);
    return main != nullptr ? main->first : 0;
}

// PassPlan_StartPage clears all flags, so a bit set earlier does not last into the next page.
void PassPlan_SetFlag(QomaPassPlan* planner, uint16_t bit, bool on) {
    uint16_t& flags = planner->plan.flags;
    flags = static_cast<uint16_t>(on ? flags | bit : flags & ~bit);
}

int32_t PassPlan_NozzlesPerPlane(const QomaPassPlan* planner) {
    return planner->weave->nozzlesPerPlane;
}

int32_t PassPlan_RowPitch(const QomaPassPlan* planner) {
    return planner->plan.pitch;
}

// Tells three cases apart: -1 when slot 0 is empty, 0 when the first kept entry has no kind 1
// section, otherwise that section's feed count.
int32_t PassPlan_Kind1Length(const QomaPassPlan* planner) {
    if (SlotEntry(planner, 0) == nullptr) return -1;
    const QomaSection* main = FirstSectionOfKind(FirstKeptEntry(planner), 1);
    return main != nullptr ? main->feedCount : 0;
}

namespace {

// The nozzle range of a feed step of a section, the step taken modulo the section's feed count.
const int16_t* StepRange(const QomaSection* section, int32_t step) {
    // Each step holds two values, the first nozzle and the exclusive end. Step 5 of a section with
    // 4 feeds becomes step 1 and points at element 2.
    return section->nozzleRanges + 2 * WeaveMod(step, section->feedCount);
}

// The last section of either kind.
const QomaSection* LastOfKinds(const QomaPagePlan& plan, int16_t kindA, int16_t kindB) {
    const QomaSection* found = nullptr;
    for (uint32_t s = 0; s < plan.sectionCount; ++s)
        if (plan.sections[s].kind == kindA || plan.sections[s].kind == kindB) found = &plan.sections[s];
    return found;
}

}  // namespace

int32_t PassPlan_Kind3Span(const QomaPassPlan* planner, int32_t step) {
    const QomaSection* cycle = PlanSectionOfKind(planner->plan, 3);
    if (cycle == nullptr) return 0;
    const int16_t* range = StepRange(cycle, step);
    return range[1] - range[0];
}

// The value is the first nozzle of the step's range, taken from the plan's last kind 1 or kind 3
// section, or 0 without one.
int32_t PassPlan_SectionStartRow(const QomaPassPlan* planner, int32_t step) {
    const QomaSection* section = LastOfKinds(planner->plan, 1, 3);
    return section != nullptr ? StepRange(section, step)[0] : 0;
}

// Looks at kinds 1 and 4, not 1 and 3 as above, and subtracts one because the range end is
// exclusive.
int32_t PassPlan_SectionEndRow(const QomaPassPlan* planner, int32_t step) {
    const QomaSection* section = LastOfKinds(planner->plan, 1, 4);
    return section != nullptr ? StepRange(section, step)[1] - 1 : 0;
}

// Also the number of the first tail pass, as used by PassPlan_TailStart.
int32_t PassPlan_Part12Length(const QomaPassPlan* planner) {
    return planner->plan.lengths[0] + planner->plan.lengths[1];
}
