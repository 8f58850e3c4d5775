// Generation E's colour/monochrome switching: the checks before a pass look for a gap without colour
// ahead of the head (then for the colour after it), the switch restarts the plan at a target row, and
// in monochrome blank rows inside the gap are skipped.

#include <algorithm>

#include "page_flow.h"

namespace {

// Bits of the head table's switchFlags. This one selects the run-based gap search, the unmasked
// colour search and the two-step return of Band_MonoTarget.
constexpr uint8_t kRefinedSearch = 1;
constexpr uint8_t kWriteColourMode = 2;
constexpr uint8_t kMonoBlocks = 4;

// Keeps divisors and pass counts from the head table usable: zero or a negative value becomes 1,
// so the modulo and division below never divide by zero.
int32_t Positive(int32_t value) {
    return value > 0 ? value : 1;
}

bool AtCheck(const QomaJob* job) {
    return job->e.passCounter % Positive(job->passesPerCheck) == 0;
}

// The start of a search over the rows stored: not before `from`, nor before the oldest row the ring
// still holds.
int32_t SearchCount(const QomaJob* job, int32_t* start) {
    // With 500 rows received and a ring of 200, a start of 250 moves to 300 and 200 rows are
    // searched. A start beyond the received rows gives zero or less, which callers must test.
    const int32_t oldest = job->rowsReceived - job->ringHeight;
    if (*start < oldest) *start = oldest;
    if (*start < 0) *start = 0;
    return job->rowsReceived - *start;
}

// A zero counter satisfies AtCheck, so a check is due again right after a restart.
void ResetCounter(QomaJob* job) {
    job->e.passCounter = 0;
    job->passesSinceSwitch = 0;
}

void Band_FindMonoStart(QomaJob* job) {
    const QomaHeadTable* head = job->head;
    QomaSwitchingE& sw = job->e.switching;
    int32_t start = std::max({sw.searchStartRow, job->page.currentHeadRow, 0});
    const int32_t count = SearchCount(job, &start);
    if (count <= 0) return;
    // Both window ends are inclusive: 100 to 299 gives 200 rows.
    const int32_t window = static_cast<int32_t>(head->skipWindowEnd) - static_cast<int32_t>(head->skipWindowStart) + 1;
    const int32_t c = (head->switchFlags & kRefinedSearch) != 0
                          ? LineRing_FindGapRun(job->lineRing, start, count, window, PassPlan_RowPitch(job->planner))
                          : LineRing_FindGap(job->lineRing, start, count);
    // No gap among the stored rows: state 1 stays, and the search repeats at a later check.
    if (c < 0) return;
    sw.restartSlot = 1;
    sw.nextSwitchRow = static_cast<int32_t>(head->skipWindowStart + head->blackGroupOffset) + c;
    sw.restartRow = c;
    // The later search for colour begins only after the gap's known length.
    sw.searchStartRow = c + job->gapLength;
    // State 2 means the switch to monochrome is pending; Band_PrepareNextPass does nothing until
    // Job_SwitchColourModeE moves on to state 3.
    job->switchState = 2;
    PassPlan_SetLimits(job->planner, -1, c);
    if (c == 0 && (head->switchFlags & kMonoBlocks) != 0 && (head->switchFlags & kRefinedSearch) == 0)
        PassPlan_SetFlag(job->planner, kQomaPlanGapAtFirstRow, true);
}

// Looks for the first colour row after the gap and schedules the return. The caller must stop when
// `moved` is set, because the head row has then changed.
int32_t Band_FindColourStart(QomaJob* job, bool* moved) {
    const QomaHeadTable* head = job->head;
    QomaSwitchingE& sw = job->e.switching;
    int32_t start = std::max(sw.searchStartRow, job->page.currentHeadRow + static_cast<int32_t>(head->switchLookAhead));
    const int32_t count = SearchCount(job, &start);
    if (count <= 0) return kQomaOk;
    const int32_t c = (head->switchFlags & kRefinedSearch) != 0 ? LineRing_FindColourStart(job->lineRing, start, count)
                                                                 : LineRing_FindMasked(job->lineRing, start, count);
    if (c < 0) return kQomaOk;
    sw.nextSwitchRow = c - static_cast<int32_t>(head->gapEnd);
    sw.restartRow = c;
    sw.searchStartRow = c;
    sw.restartSlot = head->blankSkip ? 2 : 0;
    job->switchState = 4;
    // The switch row may already lie behind the head. With colour at 1000, gapEnd 150 and the head
    // at 900, the switch row is 850, so the switch happens at once instead of waiting.
    if (sw.nextSwitchRow >= job->page.currentHeadRow) return kQomaOk;
    *moved = true;
    return Job_SwitchColourModeE(job);
}

// Blank rows inside the monochrome gap: move the head over them, or restart the plan at the next row
// with data.
int32_t Band_SkipGap(QomaJob* job, bool* moved) {
    const QomaHeadTable* head = job->head;
    QomaSwitchingE& sw = job->e.switching;
    // -1 marks a restart just made by this function; one call passes without a search so that the
    // pass at the new row can print.
    if (job->skipState == -1) {
        job->skipState = 0;
        return kQomaOk;
    }
    const int32_t current = job->page.currentHeadRow;
    const int32_t lookAhead = static_cast<int32_t>(head->switchLookAhead);
    // A positive skipState is the row where an unfinished search resumes; otherwise the search
    // starts at the look-ahead distance. With the head at 1000, look-ahead 20 and gapEnd 180, rows
    // 1020 to 1179 are examined.
    const int32_t a = job->skipState > 0 ? job->skipState : current + lookAhead;
    const int32_t w = current + static_cast<int32_t>(head->gapEnd) - 1;
    // Once the window reaches the closing part or the page's last rows, blank skipping is turned
    // off.
    if ((job->closingKnown && w >= job->closingStart) || w >= job->lastPrintableRow - 1) {
        job->pageBlankSkip = false;
        return kQomaOk;
    }
    const int32_t c = std::min(w, job->rowsReceived - 1);
    // When no row of the window has arrived yet, this counts as no data, and the advance below is
    // told that the window is incomplete.
    int32_t f = c >= a ? Job_FindData(job, a, c - a + 1) : -1;
    if (f < 0) {
        // State 4 can be reached here when Band_FindColourStart has just found colour in the same
        // check; the head must not advance past the pending switch.
        if (job->switchState == 4) return kQomaOk;
        const int32_t code = Job_AdvanceOverBlank(job, c >= w, &job->e.passCounter, job->passesPerCheck);
        if (code != kQomaOk) return code;
        job->passesSinceSwitch = job->e.passCounter;
        Job_UpdateFlushLimit(job);
        // Between checks the next search resumes after the last examined row; at a check it starts
        // afresh.
        job->skipState = AtCheck(job) ? 0 : c + 1;
        *moved = true;
        return kQomaOk;
    }
    // Data at the very first row of a fresh search leaves nothing to skip.
    if (f == a && job->skipState == 0 && job->e.blankSkipCycleState == 0) return kQomaOk;
    // The restart must not overshoot a pending switch. With the switch at 1500, look-ahead 20 and
    // data at 1600, 1500 is below 1580, so the limit takes 1600 and the restart aims at 1520.
    if (job->switchState == 4 && sw.nextSwitchRow < f - lookAhead) {
        PassPlan_SetLimits(job->planner, f, -1);
        f = sw.nextSwitchRow + lookAhead;
    }
    const int32_t code = PassPlan_Restart(job->planner, 1, f, &job->page.currentHeadRow);
    if (code != kQomaOk) return code;
    ResetCounter(job);
    Job_UpdateFlushLimit(job);
    job->skipState = -1;
    job->e.blankSkipCycleState = 0;
    *moved = true;
    return kQomaOk;
}

// The target row of a return to colour, or of one more monochrome step (the slot becomes 1).
int32_t Band_ColourTarget(QomaJob* job, int32_t* slot) {
    const QomaHeadTable* head = job->head;
    QomaSwitchingE& sw = job->e.switching;
    const int32_t windowStart = static_cast<int32_t>(head->skipWindowStart);
    const int32_t window = static_cast<int32_t>(head->skipWindowEnd) - windowStart + 1;
    const int32_t lookAhead = static_cast<int32_t>(head->switchLookAhead);
    const int32_t r = sw.restartRow;
    const int32_t sum = job->largestMainFeed + job->blackOffset + job->lastEmittedHeadRow + windowStart;
    // Truncating division asks whether a whole window still fits before the colour row. With r
    // 1300, head 1000, look-ahead 20 and window 200, 280 / 200 is 1 and another monochrome step
    // follows; with r 1200 the result is 0 and colour resumes.
    if ((r - job->page.currentHeadRow - lookAhead) / Positive(window) <= 0) return sum;
    *slot = 1;
    // The next call measures its distance from this row instead of the colour row.
    sw.restartRow = sum;
    return lookAhead + r - static_cast<int32_t>(head->gapEnd) - 1;
}

int32_t Band_MonoTarget(QomaJob* job, int32_t* slot) {
    const QomaHeadTable* head = job->head;
    QomaSwitchingE& sw = job->e.switching;
    const int32_t lookAhead = static_cast<int32_t>(head->switchLookAhead);
    const int32_t r = sw.restartRow;
    // The return takes two calls when the colour row is still ahead: the first makes a monochrome
    // step and sets pendingTarget, the second clears it and gives the final target.
    if (!sw.pendingTarget && lookAhead + job->page.currentHeadRow < r) {
        sw.pendingTarget = true;
        *slot = 1;
        return r + lookAhead - static_cast<int32_t>(head->gapEnd);
    }
    sw.pendingTarget = false;
    // Caps the target so that a full window fits above the page end: last row 5000, window 100 to
    // 299 and no black offset give 4800. The 64-bit sum keeps the arithmetic signed.
    const int64_t last = static_cast<int64_t>(job->lastPrintableRow) + head->skipWindowStart + job->blackOffset -
                         head->skipWindowEnd - 1;
    return static_cast<int32_t>(std::min<int64_t>(r, last));
}

}  // namespace

// Clears the switching record even when switching is off; state 0 then yields an empty mask.
int16_t Band_StartPage(QomaJob* job, int16_t colourMask) {
    QomaSwitchingE& sw = job->e.switching;
    sw = QomaSwitchingE{};
    sw.nextSwitchRow = kQomaNoSwitchRow;
    if (job->switchState == 0) return 0;
    sw.nozzlesPerPlane = PassPlan_NozzlesPerPlane(job->planner);
    sw.largestMainFeed = job->largestMainFeed;
    PassPlan_SetFlag(job->planner, kQomaPlanGapAtFirstRow, false);
    return colourMask;
}

int32_t Band_PrepareNextPass(QomaJob* job, bool* moved) {
    *moved = false;
    if (!AtCheck(job)) return kQomaOk;
    switch (job->switchState) {
        case 1:
            if (job->pageBlankSkip) {
                const int32_t code = Job_SkipBlankRows(job, moved);
                // A blank skip that moved the head ends the check, since the gap search depends on
                // the head row.
                if (code != kQomaOk || *moved) return code;
            }
            Band_FindMonoStart(job);
            return kQomaOk;
        case 3: {
            const int32_t code = Band_FindColourStart(job, moved);
            if (code != kQomaOk || *moved || !job->pageBlankSkip) return code;
            return Band_SkipGap(job, moved);
        }
        case 2:
        case 4:
            return kQomaOk;
        default:
            return kQomaBadSwitchState;
    }
}

// Carries out the pending switch in either direction. The new state and passes per check are
// stored only after the restart succeeds.
int32_t Job_SwitchColourModeE(QomaJob* job) {
    const QomaHeadTable* head = job->head;
    QomaSwitchingE& sw = job->e.switching;
    const bool writeMode = (head->switchFlags & kWriteColourMode) != 0;
    int32_t slot = sw.restartSlot;
    int32_t target = sw.restartRow;
    int32_t state = job->switchState;
    int32_t perCheck = job->passesPerCheck;
    int32_t code = kQomaOk;
    if (slot == 1) {
        perCheck = Positive(head->monoPassesPerCheck);
        if (writeMode) code = CmdOut_WriteColourMode(job->cmdOut, 1);
        // The return to colour applies the opposite shift, so a complete round trip cancels out.
        CmdOut_ShiftPosition(job->cmdOut, -job->blackOffset);
        sw.nextSwitchRow = kQomaNoSwitchRow;
        if (head->planeCodeTablePresent && head->planeCodeWidth > 0) job->passE.subRows = head->planeCodeWidth;
        state = 3;
    } else {
        target = (head->switchFlags & kRefinedSearch) != 0 ? Band_MonoTarget(job, &slot)
                                                            : Band_ColourTarget(job, &slot);
        // If the target function changed the slot to 1, the head stays in monochrome: no mode
        // command or shift is issued, and state 4 with its switch row remains pending.
        if (slot != 1) {
            perCheck = Positive(head->passesPerFeedGroup);
            if (writeMode) code = CmdOut_WriteColourMode(job->cmdOut, 2);
            CmdOut_ShiftPosition(job->cmdOut, job->blackOffset);
            sw.nextSwitchRow = kQomaNoSwitchRow;
            job->passE.subRows = 1;
            state = 1;
        }
        const int32_t top = (head->switchFlags & kRefinedSearch) != 0
                                ? static_cast<int32_t>(head->gapEnd) + job->lastEmittedHeadRow
                                : job->page.currentHeadRow + static_cast<int32_t>(head->switchLookAhead);
        PassPlan_SetLimits(job->planner, top, job->lastPrintableRow);
    }
    if (code != kQomaOk) return code;
    code = PassPlan_Restart(job->planner, slot, target, &job->page.currentHeadRow);
    if (code != kQomaOk) return code;
    ResetCounter(job);
    Job_UpdateFlushLimit(job);
    job->switchState = state;
    job->passesPerCheck = perCheck;
    return kQomaOk;
}
