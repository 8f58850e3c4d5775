// The page flow: what happens between the checks of QOMA_StartPage, QOMA_DrawData and QOMA_EndPage.
// Rows inside count from the head's first printable row.

#include <climits>
#include <utility>

#include "job_e.h"
#include "page_flow.h"

namespace {

// Used for divisors and check periods taken from the head table, so a zero or negative period
// becomes 1 and its check falls due after each pass instead of dividing by zero.
int32_t Positive(int32_t value) {
    return value > 0 ? value : 1;
}

bool IsBlackCode(const QomaHeadTable* head, uint8_t code) {
    for (int32_t i = 0; i < head->blackCodeCount; ++i)
        if (head->blackCodes[i] == code) return true;
    return false;
}

// The ring planes are numbered from 0 to this count. On two-planes-per-row heads only the page
// planes that got a slot in Page_OrderPlanes count, so planeSet must be filled first: a set of
// 0b1011 gives 3.
int32_t StoredPlanes(const QomaJob* job) {
    if (!job->head->twoPlanesPerRow) return job->page.planeCount;
    int32_t count = 0;
    for (int32_t p = 0; p < job->page.planeCount; ++p)
        if (job->page.planeSet & (1 << p)) ++count;
    return count;
}

// The order of the tests matters: a two-planes-per-row head takes the paired emitter in both
// generations, whatever its other features. The density split sends a pass to the shifted emitter
// in generation E alone.
int32_t EmitPass(QomaJob* job) {
    const QomaHeadTable* head = job->head;
    if (head->twoPlanesPerRow) return Pass_EmitPaired(job);
    if (job->generation == kQomaGenerationE) {
        if (head->planeCodeTablePresent || head->switching || head->densityPresent) return Pass_EmitShiftedE(job);
        return Pass_EmitStandardE(job);
    }
    if (head->planeCodeTablePresent || head->switching) return Pass_EmitShifted(job);
    return Pass_EmitStandard(job);
}

// Overwrites currentHeadRow, which the flush limit is derived from, so callers follow a successful
// restart with Job_UpdateFlushLimit.
int32_t Restart(QomaJob* job, int32_t slot, int32_t row) {
    return PassPlan_Restart(job->planner, slot, row, &job->page.currentHeadRow);
}

// One blank page row: cleared in the ring, counted, and the passes it completes written.
int32_t AddBlankRow(QomaJob* job) {
    // rowsReceived is the index of the row being added, counted from the first printable row, so
    // the ring is written before the counter moves on.
    LineRing_ClearRow(job->lineRing, job->rowsReceived);
    ++job->rowsReceived;
    ++job->rowsStored;
    return Job_EmitReadyPasses(job);
}

// Horizontal set-up: whole steps of the left offset go into the position, the rest into the ring's
// left room and the shift tables.
void SetUpHorizontal(QomaJob* job, int32_t leftOffset, int32_t* leftRoom, int32_t* dotShift) {
    *leftRoom = Page_SetUpHorizontal(job, leftOffset, dotShift);
    // Generation E computes its tables with the page's features, once the planes are known.
    if (job->generation != kQomaGenerationE)
        Page_BuildShiftTables(&job->convert, job->head, *dotShift, job->head->bitsPerDot);
}

// The colour mask gets one bit for each plane that is not black, and is filled even when switching
// is off because the page start hands it on. Planes with black in position 3 of four give 0b0111.
// With several black codes on the page the last one becomes blackPlane.
void SetUpSwitching(QomaJob* job, int16_t* colourMask) {
    const QomaHeadTable* head = job->head;
    QomaPageBlock& page = job->page;
    job->switchState = 0;
    job->gapLength = 0;
    job->blackPlane = -1;
    *colourMask = 0;
    for (int32_t p = 0; p < page.planeCount; ++p) {
        if (IsBlackCode(head, page.colourCodes[p]))
            job->blackPlane = p;
        else
            *colourMask = static_cast<int16_t>(*colourMask | 1 << p);
    }
    // Without a black plane the head has nothing to print in monochrome.
    if (!head->switching || job->blackPlane < 0) return;
    // States: 0 is no switching; 1 prints colour and looks for a gap; 2 has a change to monochrome
    // recorded; 3 prints monochrome and looks for colour data; 4 has the change back recorded.
    // Job_FindModeSwitchRow moves 1 to 2 and 3 to 4, Job_SwitchColourMode 2 to 3 and 4 to 1.
    job->switchState = 1;
    job->passesPerCheck = Positive(head->passesPerFeedGroup);
    job->gapLength = static_cast<int32_t>(head->gapEnd - head->switchLookAhead);
    job->largestMainFeed = PassPlan_Kind1Feed(job->planner);
    job->passesSinceSwitch = 0;
    // The black offset is the black group's offset plus a row offset: the negated plane offset,
    // or, with a plane code table, the offset of the first code in the black plane's row. The
    // second form reads weaveIndex, so that must be resolved before this runs.
    int32_t rowOffset = -PassPlan_PlaneOffset(job->planner, job->blackPlane);
    if (head->planeCodeTablePresent && head->planeCodeWidth > 0)
        rowOffset = PassPlan_InkRowOffset(job->planner,
                                          head->planeCodes[page.weaveIndex[job->blackPlane] * head->planeCodeWidth]);
    job->blackOffset = static_cast<int32_t>(head->blackGroupOffset) + rowOffset;
}

// Fills the write record and hands the other record the row its search starts from.
void WriteSwitchRecord(QomaJob* job, int32_t target, int32_t switchRow, int32_t restartRow, int32_t nextSearch) {
    // The two records take turns. Flipping writeSwitch here leaves the filled record for the
    // reader, and Job_SwitchColourMode flips readSwitch once that switch is done. The search start
    // therefore goes to the other record, which is the one read in the next mode.
    QomaSwitchRecord& record = job->switches[job->writeSwitch];
    record.target = target;
    record.switchRow = switchRow;
    record.restartRow = restartRow;
    job->writeSwitch ^= 1;
    job->switches[job->writeSwitch].searchStart = nextSearch;
}

}  // namespace

void Page_StartSwitching(QomaJob* job, int16_t* colourMask) {
    SetUpSwitching(job, colourMask);
}

namespace {

// The result is a row count and serves as an exclusive end: 7000 page rows with 100 above and 200
// below give 6700, so the rows are 0 to 6699. The sum is made in 64 bits, and the cap lets two
// such lengths be added within int32.
int32_t LastPrintableRow(const QomaJob* job) {
    const int64_t rows =
        static_cast<int64_t>(job->page.pageRows) - job->head->firstPrintableRow - job->head->bottomRows;
    return rows < 0 ? 0 : rows > INT32_MAX / 2 ? INT32_MAX / 2 : static_cast<int32_t>(rows);
}

}  // namespace

// The first row of [start, start + count) with data in any plane, searched among the rows the ring
// still holds; -1 when none.
int32_t Job_FindData(const QomaJob* job, int32_t start, int32_t count) {
    // The end is taken from the caller's start before that start is clipped, so clipping shortens
    // the range rather than moving it. With 500 rows received and a ring of 128, a search of 300
    // to 399 covers 372 to 399. An empty or negative range gives -1.
    const int32_t low = job->rowsReceived - job->ringHeight;
    int32_t end = start + count;
    if (start < low) start = low;
    if (start < 0) start = 0;
    if (end > job->rowsReceived) end = job->rowsReceived;
    return end > start ? LineRing_FindNonEmpty(job->lineRing, start, end - start) : -1;
}

// Moves the head one pass without writing it.
int32_t Job_AdvancePass(QomaJob* job) {
    // Skipped passes count for the feed-group and band checks but not for passesSinceSwitch, the
    // stagger groups or the scaled feed, which Job_EmitReadyPasses advances for written passes.
    // The counters stay put when the planner fails.
    const int32_t code = PassPlan_NextPass(job->planner, &job->page.currentHeadRow, &job->plannerEnd);
    if (code == kQomaOk) {
        ++job->passesSinceSkip;
        ++job->e.passCounter;
    }
    return code;
}

// Moves at least one pass, then with wholeWindow goes on to the next multiple of the period. The
// counter comes as a pointer because Job_AdvancePass changes it during the loop: from 5 with
// period 4 it makes three moves, from 8 it makes four.
int32_t Job_AdvanceOverBlank(QomaJob* job, bool wholeWindow, const int32_t* counter, int32_t period) {
    int32_t code = kQomaOk;
    do {
        code = Job_AdvancePass(job);
    } while (wholeWindow && code == kQomaOk && !job->plannerEnd && *counter % Positive(period) != 0);
    return code;
}


int32_t Job_InstallConverters(QomaJob* job) {
    job->converters = PassConvert_Family(job->head->inputBytesPerOutputByte);
    if (job->converters == nullptr) return kQomaBadWeave;
    int32_t code = Page_AllocShiftTables(&job->callbacks, job->head, &job->convert);
    if (code != kQomaOk) return code;
    int32_t cycle = 0;
    // Mask kind 3 needs the planner's cycle length, so the planner has to exist before the
    // converters are installed. Other kinds pass a cycle of 0.
    if (job->head->maskKind == 3) {
        code = PassPlan_CycleLength(job->planner, &cycle);
        if (code != kQomaOk) return code;
    }
    return Mask_BuildSets(&job->callbacks, job->head, cycle, &job->convert);
}

// Brings the four slots into the order of the page's planes by swapping each match into the next
// free place, code and slot pair together. A list of 1, 2, 3, 4 and page codes 3, 1, 2, 4 goes
// through 3, 2, 1, 4 to 3, 1, 2, 4. Page planes without a match are passed over and get no bit in
// planeSet.
int32_t Page_OrderPlanes(QomaJob* job) {
    const QomaHeadTable* head = job->head;
    QomaPageBlock& page = job->page;
    // The page works on copies because both checks are switched off in the course of a page, while
    // the job's settings must still hold for the next one.
    job->pageTailCheck = job->tailCheck;
    job->pageBlankSkip = job->blankSkip;
    job->skipState = 0;
    page.planeSet = 0;
    page.sharedSlot = -1;
    page.sharedHalf = 0;
    if (!head->twoPlanesPerRow) return kQomaOk;
    const QomaWeaveTable* weave = Model_GetWeaveTable(job->model);
    if (page.planeCount == 0 || weave->planeCount < 4) return kQomaPlaneSlotsNotFilled;
    uint8_t codes[4];
    for (int i = 0; i < 4; ++i) {
        codes[i] = weave->planeList[i];
        page.slotCodes[i][0] = head->planeSlots[i][0];
        page.slotCodes[i][1] = head->planeSlots[i][1];
    }
    int32_t next = 0;
    for (int32_t p = 0; p < page.planeCount && next < 4; ++p) {
        // Starting at next leaves claimed slots alone, so a repeated page code can only match a
        // slot that is still free.
        for (int32_t i = next; i < 4; ++i) {
            if (codes[i] != page.colourCodes[p]) continue;
            std::swap(codes[i], codes[next]);
            std::swap(page.slotCodes[i][0], page.slotCodes[next][0]);
            std::swap(page.slotCodes[i][1], page.slotCodes[next][1]);
            // A plane list code of 0 marks the shared slot. Its half is 1 when the first code of
            // the pair is 0, otherwise 0.
            if (codes[next] == 0) {
                page.sharedSlot = next;
                page.sharedHalf = page.slotCodes[next][0] == 0 ? 1 : 0;
            }
            page.planeSet = static_cast<int16_t>(page.planeSet | 1 << p);
            ++next;
            break;
        }
    }
    return next == 4 ? kQomaOk : kQomaPlaneSlotsNotFilled;
}

// The order is fixed by what each step reads: the counters set the last printable row, the plane
// order gives planeSet to the planner, the selected entry gives the head row, and the switching
// state decides how the flush limit is worked out. Once the entry is selected, a later failure
// ends the planner's page.
int32_t Job_StartPageFlow(QomaJob* job, int32_t leftOffset) {
    const QomaHeadTable* head = job->head;
    QomaPageBlock& page = job->page;
    Page_ResetCounters(job);
    // The merge converters read one input byte a step: they serve heads of one input byte an output byte.
    if (head->twoPlanesPerRow && page.inputBytesPerOutputByte != 1) return kQomaBadWeave;
    // The plane code table has its rows in weave order, so each page plane needs its place in the
    // weave list. A plane that is not there has no code row, and the page is refused.
    if (head->planeCodeTablePresent) {
        const QomaWeaveTable* weave = Model_GetWeaveTable(job->model);
        for (int32_t p = 0; p < page.planeCount; ++p) {
            page.weaveIndex[p] = -1;
            for (int32_t i = 0; i < weave->planeCount; ++i)
                if (weave->planeList[i] == page.colourCodes[p]) page.weaveIndex[p] = i;
            if (page.weaveIndex[p] < 0) return kQomaPlaneCodeMissing;
        }
    }
    int32_t code = Page_OrderPlanes(job);
    if (code != kQomaOk) return code;
    int32_t leftRoom = 0, dotShift = 0;
    SetUpHorizontal(job, leftOffset, &leftRoom, &dotShift);

    int32_t firstHeadRow = 0;
    code = PassPlan_StartPage(job->planner, job->lastPrintableRow, page.planeCount, page.colourCodes, page.planeSet,
                              &firstHeadRow);
    if (code == kQomaOk) code = PassPlan_SelectEntry(job->planner, 0, &page.currentHeadRow);
    if (code != kQomaOk) return code;
    int16_t colourMask = 0;
    SetUpSwitching(job, &colourMask);
    Job_UpdateFlushLimit(job);
    if (job->pageBlankSkip) code = PassPlan_TailStart(job->planner, &job->closingStart, &job->closingKnown);
    if (code == kQomaOk && job->pageTailCheck)
        code = PassPlan_TailWindow(job->planner, &job->tailStart, &job->tailLength);
    if (code == kQomaOk) code = Page_StartOutput(job, leftRoom, colourMask, job->gapLength, firstHeadRow);
    if (code != kQomaOk) PassPlan_EndPage(job->planner);
    return code;
}

// blockEnd is an exclusive page row, while lastPrintableRow counts from the first printable row.
// With 1000 printable rows from row 50, an end of 1050 still fits, and 1051 rounds up to 2000.
// Without a positive printable length there is nothing to grow by, so the block is refused.
int32_t Draw_GrowPage(int32_t printableRows, int32_t firstPrintableRow, int64_t blockEnd, int32_t* lastPrintableRow) {
    const int64_t d = firstPrintableRow;
    if (blockEnd <= d + *lastPrintableRow) return kQomaOk;
    if (printableRows <= 0) return kQomaBadLineBlock;
    const int64_t e = printableRows;
    // Rounding up can add nearly a whole printable length. Where that could pass int32, the page
    // gets the largest length whose end still fits, and a block ending beyond even that is
    // refused.
    if (e >= INT32_MAX - d - blockEnd) {
        *lastPrintableRow = static_cast<int32_t>(INT32_MAX - d);
        return blockEnd > INT32_MAX ? kQomaBadLineBlock : kQomaOk;
    }
    *lastPrintableRow = static_cast<int32_t>((blockEnd + e - 1) / e * e);
    return kQomaOk;
}

int32_t Draw_CheckBlock(QomaJob* job, const QomaLineBlock* block) {
    if (block == nullptr) return kQomaNullLineBlock;
    // A block may start beyond nextRow, since Job_DrawRows fills the rows between as blank, but it
    // may not go back over rows already taken. Only variant 3 accepts blocks once nextRow has
    // reached the page's row count.
    if (block->lines == nullptr || (block->lineCount != 1 && block->lineCount != 2) ||
        block->firstRow < job->nextRow || (job->variant != 3 && job->nextRow >= job->page.pageRows) ||
        block->planeStride < job->page.bytesPerRow)
        return kQomaBadLineBlock;
    for (int16_t i = 0; i < block->lineCount; ++i)
        if (block->lines[i] == nullptr) return kQomaBadLineBlock;
    // Generation E grows a page of variant 3 before the block's rows are stored, to as many printable
    // lengths as the block needs, so that none of its rows is dropped.
    if (job->generation == kQomaGenerationE && job->variant == 3) {
        const int64_t blockEnd = static_cast<int64_t>(block->firstRow) + block->lineCount;
        const int32_t before = job->lastPrintableRow;
        const int32_t code = Draw_GrowPage(LastPrintableRow(job), job->head->firstPrintableRow, blockEnd,
                                           &job->lastPrintableRow);
        if (code != kQomaOk) return code;
        // Set only on a real change, since the flag makes Job_PrepareNextPass restart the plan for
        // the new length.
        if (job->lastPrintableRow != before) job->grow = true;
    }
    return kQomaOk;
}

// Block rows are page rows, ring rows count from the first printable one. With the first printable
// row at 100, nothing drawn yet and a block at 103, rows 100 to 102 go in as blank ring rows 0 to
// 2 and the block's first row becomes ring row 3. Rows outside the printable range are dropped.
int32_t Job_DrawRows(QomaJob* job, const QomaLineBlock* block) {
    const int64_t d = job->head->firstPrintableRow;
    const int64_t e = d + job->lastPrintableRow;
    int64_t row = job->nextRow < d ? d : job->nextRow;
    int32_t code = kQomaOk;
    for (; row < block->firstRow && row < e && code == kQomaOk; ++row) code = AddBlankRow(job);
    for (int16_t i = 0; i < block->lineCount && code == kQomaOk; ++i) {
        row = static_cast<int64_t>(block->firstRow) + i;
        if (row < d || row >= e) continue;
        const int16_t flags = LineRing_PutRow(job->lineRing, job->rowsReceived, block->planeStride, block->lines[i]);
        ++job->rowsReceived;
        ++job->rowsStored;
        // The set-up end is held back until PutRow reports a non-zero flag for a row. It must be
        // written before the passes this row completes, and the flag is cleared first so that it
        // goes out once.
        if (job->setupEndPending && flags != 0) {
            job->setupEndPending = false;
            code = CmdOut_WriteFeedAndEnd(job->cmdOut, job->page.currentHeadRow);
        }
        if (code == kQomaOk) code = Job_EmitReadyPasses(job);
    }
    if (code != kQomaOk) return code;
    const int64_t end = static_cast<int64_t>(block->firstRow) + block->lineCount;
    job->nextRow = end > INT32_MAX ? INT32_MAX : static_cast<int32_t>(end);
    // Here the page grows by one printable length after the block is stored. Generation E is left
    // out because Draw_CheckBlock has already grown it.
    if (job->generation != kQomaGenerationE && job->variant == 3 && end > e) {
        job->grow = true;
        job->lastPrintableRow += LastPrintableRow(job);
    }
    return kQomaOk;
}

// Blank rows fill the page to its last printable row. Setting closing before the limit is updated
// lets a growing page be capped at its end too, so the remaining passes can go out. The planner's
// page is ended on failure as well.
int32_t Job_EndPageFlow(QomaJob* job) {
    int32_t code = kQomaOk;
    while (job->rowsReceived < job->lastPrintableRow && code == kQomaOk) code = AddBlankRow(job);
    if (code == kQomaOk) {
        job->closing = true;
        Job_UpdateFlushLimit(job);
        code = Job_EmitReadyPasses(job);
    }
    PassPlan_EndPage(job->planner);
    return code;
}

// The flush limit is the number of rows that must have arrived before the next pass may go out.
// Without switching, head row 200, a ring of 128 and a smallest offset of -8 give 320. With
// switching it is recomputed at check boundaries in states 1 and 3; otherwise the earlier value
// stays, subject to the cap.
void Job_UpdateFlushLimit(QomaJob* job) {
    const QomaHeadTable* head = job->head;
    int64_t limit = job->page.flushLimit;
    const int64_t head_row = job->page.currentHeadRow;
    if (job->switchState == 0) {
        limit = head_row + job->ringHeight + PassPlan_MinOffset(job->planner);
    } else if (job->passesSinceSwitch % Positive(job->passesPerCheck) == 0) {
        if (job->switchState == 1) limit = head_row + job->ringHeight - head->blackGroupOffset;
        if (job->switchState == 3) limit = head_row + job->ringHeight;
    }
    // A growing page keeps its limit until it is closed.
    if (!(job->variant == 3 && !job->closing) && limit > job->lastPrintableRow) limit = job->lastPrintableRow;
    job->page.flushLimit = limit > INT32_MAX ? INT32_MAX : limit < INT32_MIN ? INT32_MIN : static_cast<int32_t>(limit);
}

// One turn prepares, writes and advances a single pass, then handles a due mode switch before the
// new limit is set, because a switch can move the head. The loop ends when rows are lacking or the
// plan is finished.
int32_t Job_EmitReadyPasses(QomaJob* job) {
    const QomaHeadTable* head = job->head;
    while (!job->plannerEnd && job->rowsReceived >= job->page.flushLimit) {
        bool moved = false;
        const bool bandChecks = job->generation == kQomaGenerationE && job->switchState != 0;
        int32_t code = bandChecks ? Band_PrepareNextPass(job, &moved) : Job_PrepareNextPass(job, &moved);
        if (code != kQomaOk) return code;
        // A moved head has a new flush limit: look again before writing.
        if (moved) continue;
        code = EmitPass(job);
        if (code == kQomaOk) code = PassPlan_NextPass(job->planner, &job->page.currentHeadRow, &job->plannerEnd);
        if (code != kQomaOk) return code;
        ++job->passesSinceSwitch;
        ++job->passesSinceSkip;
        ++job->e.passCounter;
        if (bandChecks) {
            if (job->page.currentHeadRow >= job->e.switching.nextSwitchRow &&
                job->e.passCounter % Positive(head->monoPassesPerCheck) == 0) {
                code = Job_SwitchColourModeE(job);
                if (code != kQomaOk) return code;
            }
        } else if (job->switchState != 0 && job->page.currentHeadRow >= job->switches[job->readSwitch].switchRow &&
                   job->passesSinceSwitch % Positive(head->monoPassesPerCheck) == 0) {
            code = Job_SwitchColourMode(job);
            if (code != kQomaOk) return code;
        }
        Job_UpdateFlushLimit(job);
        Job_AddScaledFeed(job, PassPlan_CurrentRow(job->planner));
        // Each stagger group lasts for its own number of written passes, then the next takes over
        // in a ring. Lengths of 3 and 5 give three passes in group 0, five in group 1, then group
        // 0 again.
        if (head->staggered && head->staggerGroups > 0) {
            if (++job->passesInGroup >= head->staggerLengths[job->rowGroup]) {
                job->passesInGroup = 0;
                job->rowGroup = (job->rowGroup + 1) % head->staggerGroups;
            }
        }
    }
    return kQomaOk;
}

// Runs once a page, as the flag is cleared at the start. The closing entry in slot 3 is chosen
// when the closing window holds data and the rows after it hold none: for a window of 900 to 959
// with 1000 rows received, 960 to 999 must be blank. Blank skipping then stops for the page.
int32_t Job_CheckTailRows(QomaJob* job, bool* moved) {
    const int32_t before = job->page.currentHeadRow;
    job->pageTailCheck = false;
    // Generation E measures the closing window when it checks, with the colour-split multiplier.
    if (job->generation == kQomaGenerationE) {
        const int32_t code =
            PassPlan_TailWindow(job->planner, &job->tailStart, &job->tailLength, job->e.colourSplit);
        if (code != kQomaOk) return code;
    }
    const int32_t after = job->tailStart + job->tailLength;
    if (Job_FindData(job, job->tailStart, job->tailLength) >= 0 &&
        Job_FindData(job, after, job->rowsReceived - after) < 0) {
        job->pageBlankSkip = false;
        const int32_t code = Restart(job, 3, job->page.currentHeadRow);
        if (code != kQomaOk) return code;
        Job_UpdateFlushLimit(job);
        if (job->page.currentHeadRow != before) *moved = true;
    }
    return kQomaOk;
}

// Each check that moves the head returns at once, so the caller compares the new flush limit with
// the rows received before the remaining checks or the pass itself.
int32_t Job_PrepareNextPass(QomaJob* job, bool* moved) {
    *moved = false;
    if (job->pageTailCheck && job->rowsReceived >= job->lastPrintableRow) {
        const int32_t code = Job_CheckTailRows(job, moved);
        if (code != kQomaOk || *moved) return code;
    }
    // A fresh search waits for a feed-group boundary. A positive skipState is a skip in progress
    // and is taken up again at each pass.
    if (job->pageBlankSkip &&
        (job->skipState > 0 || job->passesSinceSkip % Positive(job->head->passesPerFeedGroup) == 0)) {
        const int32_t code = Job_SkipBlankRows(job, moved);
        if (code != kQomaOk || *moved) return code;
    }
    if (job->switchState != 0 && job->passesSinceSwitch % Positive(job->passesPerCheck) == 0)
        Job_FindModeSwitchRow(job);
    // Slot -1 passes the new page end to the planner and gets back a head row. The head may stay
    // or move on but not go back, so a smaller row is an error.
    if (job->grow) {
        job->grow = false;
        int32_t row = 0;
        const int32_t code = PassPlan_Restart(job->planner, -1, job->lastPrintableRow, &row);
        if (code != kQomaOk) return code;
        if (row < job->page.currentHeadRow) return kQomaGrownPageAboveHead;
        if (row > job->page.currentHeadRow) {
            job->page.currentHeadRow = row;
            Job_UpdateFlushLimit(job);
            *moved = true;
        }
    }
    return kQomaOk;
}

namespace {

// Generation E: whether some stored plane carries data on both rows c + its offset and the next one,
// the rows a cycle section has not yet cleared.
bool CycleRowsPending(const QomaJob* job, int32_t c) {
    for (int32_t p = 0; p < StoredPlanes(job); ++p) {
        const int32_t row = c + PassPlan_PlaneOffset(job->planner, p);
        if (Job_RowData(job, row, p) != nullptr && Job_RowData(job, row + 1, p) != nullptr) return true;
    }
    return false;
}

// Generation E: the wait of blank skipping for a cycle section's rows.
void StartCycleWait(QomaJob* job) {
    job->e.blankSkipCycleState = 1;
    PassPlan_SetFlag(job->planner, kQomaPlanCycleWait, true);
}

}  // namespace

// skipState is 0 for a fresh search, a positive row where an unfinished search resumes, or -1
// straight after a restart. In that last case the next call only resets it, so a pass is written
// before another search.
int32_t Job_SkipBlankRows(QomaJob* job, bool* moved) {
    const QomaHeadTable* head = job->head;
    const bool generationE = job->generation == kQomaGenerationE;
    // Generation E: a plan with a cycle section waits until its rows are clear before it skips.
    const bool cycle = generationE && PassPlan_Kind3Span(job->planner, 0) > 0;
    int32_t& cycleState = job->e.blankSkipCycleState;
    *moved = false;
    if (job->skipState == -1) {
        job->skipState = 0;
        return kQomaOk;
    }
    const int32_t current = job->page.currentHeadRow;
    if (generationE && current < job->e.blankSkipStartRow) return kQomaOk;
    int32_t a = current + static_cast<int32_t>(head->skipWindowStart);
    if (job->skipState > 0) {
        a = job->skipState;
    } else if (cycle && cycleState == 1) {
        a = job->passE.skipWindowEnd + 1;
        PassPlan_SetFlag(job->planner, kQomaPlanCycleContinue, true);
    }
    const int32_t w = current + static_cast<int32_t>(head->skipWindowEnd);
    job->passE.skipWindowEnd = w;
    // Once the window reaches the closing section or the last row, skipping ends for the rest of
    // the page.
    if ((job->closingKnown && w >= job->closingStart) || w >= job->lastPrintableRow - 1) {
        job->pageBlankSkip = false;
        return kQomaOk;
    }
    // The search stops at the last row that has arrived, shifted by the smallest plane offset:
    // with 500 rows and an offset of -8 it goes no further than 491, even if the window is longer.
    const int32_t m = PassPlan_MinOffset(job->planner);
    int32_t c = w;
    if (job->rowsReceived - 1 + m < c) c = job->rowsReceived - 1 + m;
    const int32_t planes = StoredPlanes(job);
    if (cycle && a > 0 && cycleState == 0) {
        if (!CycleRowsPending(job, c)) StartCycleWait(job);
        return kQomaOk;
    }
    // Planes with a negative offset still have rows above the window to print. Data in any of them
    // rules out the skip, as those rows would be lost.
    if (m < 0 && job->skipState == 0) {
        for (int32_t p = 0; p < planes; ++p) {
            int32_t start = a + PassPlan_PlaneOffset(job->planner, p);
            if (start < 0) start = 0;
            if (start < a && LineRing_CountEmpty(job->lineRing, start, a - start, p) != a - start) return kQomaOk;
        }
    }
    int32_t f = c >= a ? Job_FindData(job, a, c - a + 1) : -1;
    if (f == a && job->skipState == 0 && (!generationE || cycleState == 0)) {
        if (cycle && a == 0 && !CycleRowsPending(job, c)) StartCycleWait(job);
        return kQomaOk;
    }
    // No data was found. With the full window known blank the head moves to the next feed-group
    // boundary, otherwise by one pass, and the search resumes at c + 1 unless that pass ended a
    // group.
    if (f < 0) {
        const int32_t code = Job_AdvanceOverBlank(job, c >= w, &job->passesSinceSkip, head->passesPerFeedGroup);
        if (code != kQomaOk) return code;
        Job_UpdateFlushLimit(job);
        job->skipState = job->passesSinceSkip % Positive(head->passesPerFeedGroup) != 0 ? c + 1 : 0;
        if (cycle) cycleState = 1;
        *moved = true;
        return kQomaOk;
    }
    // The restart row may move down by as many rows as all planes can spare. With m = -8 and 20
    // rows left to w, the start value is 8; a plane at offset 0 with five empty rows from f lowers
    // it to 5. A plane at offset m cannot lower it and is passed over.
    if (m < 0 && f < w) {
        int32_t h = w - f < -m ? w - f : -m;
        for (int32_t p = 0; p < planes; ++p) {
            const int32_t o = PassPlan_PlaneOffset(job->planner, p);
            if (o == m) continue;
            const int32_t span = w - f < -m + o ? w - f : -m + o;
            const int32_t free = LineRing_CountEmpty(job->lineRing, f, span, p) - o;
            if (free < h) h = free;
        }
        f += h;
    }
    const int32_t code = Restart(job, 2, f);
    if (code != kQomaOk) return code;
    if (generationE) {
        job->passesSinceSkip = job->e.passCounter = 0;
        cycleState = 0;
        PassPlan_SetFlag(job->planner, kQomaPlanCycleWait | kQomaPlanCycleContinue, false);
    }
    Job_UpdateFlushLimit(job);
    job->skipState = cycle ? 0 : -1;
    *moved = true;
    return kQomaOk;
}

// States 2 and 4 do nothing here, as a switch is already recorded. With a window start of 10, a
// black group offset of 40 and a gap length of 30, a gap at 500 gives switch row 550, restart row
// 500 and a colour search from 530. Colour data at 900 with a gap end of 60 gives switch row 840.
void Job_FindModeSwitchRow(QomaJob* job) {
    const QomaHeadTable* head = job->head;
    const int32_t current = job->page.currentHeadRow;
    const int32_t s = job->switches[job->readSwitch].searchStart;
    if (job->switchState == 1) {
        int32_t start = current + static_cast<int32_t>(head->skipWindowStart);
        if (s > start) start = s;
        const int32_t gap =
            start < job->rowsReceived ? LineRing_FindGap(job->lineRing, start, job->rowsReceived - start) : -1;
        if (gap < 0) return;
        WriteSwitchRecord(job, 1, static_cast<int32_t>(head->skipWindowStart + head->blackGroupOffset) + gap, gap,
                          gap + job->gapLength);
        job->switchState = 2;
        PassPlan_SetLimits(job->planner, -1, gap);
    } else if (job->switchState == 3) {
        int32_t start = current + static_cast<int32_t>(head->switchLookAhead);
        if (s > start) start = s;
        const int32_t b =
            start < job->rowsReceived ? LineRing_FindMasked(job->lineRing, start, job->rowsReceived - start) : -1;
        if (b < 0) return;
        WriteSwitchRecord(job, 0, b - static_cast<int32_t>(head->gapEnd), b, b);
        job->switchState = 4;
    }
}

// For a change to colour, k counts the whole windows still ahead: restart row 900, look-ahead 20,
// head 600 and a window of 64 give 280 / 64 = 4. Then monochrome restarts further on and the
// record stays in use with target 0, so a later check decides again. A window of zero or less
// counts as k = 0.
int32_t Job_SwitchColourMode(QomaJob* job) {
    const QomaHeadTable* head = job->head;
    QomaSwitchRecord& record = job->switches[job->readSwitch];
    const int32_t current = job->page.currentHeadRow;
    const int32_t windowStart = static_cast<int32_t>(head->skipWindowStart);
    const int32_t lookAhead = static_cast<int32_t>(head->switchLookAhead);
    int32_t target = record.target;
    bool monoStep = false;
    if (target == 0) {
        const int32_t diff = static_cast<int32_t>(head->skipWindowEnd) - windowStart;
        const int32_t k = diff > 0 ? (record.restartRow - lookAhead - current) / diff : 0;
        if (k <= 0) {
            record.restartRow = job->largestMainFeed + job->blackOffset + job->lastEmittedHeadRow + windowStart;
        } else {
            // Colour is still too far ahead: one more monochrome step towards it.
            target = 1;
            monoStep = true;
            record.restartRow = diff * k + job->lastEmittedHeadRow + lookAhead;
        }
        PassPlan_SetLimits(job->planner, lookAhead + current, job->lastPrintableRow);
    }
    int32_t code = Restart(job, target == 1 ? 1 : 0, record.restartRow);
    if (code != kQomaOk) return code;
    Job_UpdateFlushLimit(job);
    if (monoStep) {
        record.target = 0;
        record.restartRow = job->largestMainFeed + windowStart + job->blackOffset + job->lastEmittedHeadRow;
        return kQomaOk;
    }
    // The two position shifts are equal and opposite, so a change to monochrome and back cancels
    // out. The check period follows the mode now printing.
    if (target == 1) {
        job->switchState = 3;
        code = CmdOut_WriteColourMode(job->cmdOut, 1);
        CmdOut_ShiftPosition(job->cmdOut, -job->blackOffset);
        job->passesPerCheck = Positive(head->monoPassesPerCheck);
    } else {
        job->switchState = 1;
        code = CmdOut_WriteColourMode(job->cmdOut, 2);
        CmdOut_ShiftPosition(job->cmdOut, job->blackOffset);
        job->passesPerCheck = Positive(head->passesPerFeedGroup);
    }
    // A used record gets an unreachable switch row, so it cannot fire again before
    // WriteSwitchRecord refills it.
    record.switchRow = kQomaNoSwitchRow;
    job->readSwitch ^= 1;
    job->passesSinceSwitch = 0;
    return code;
}

// Turns head rows into feed units. The first feed is rounded up and later ones are cut off: 7 rows
// at unit 1000 and resolution 300 give 24 first and 23 afterwards. The correction table is then
// applied in rotation by feed number.
void Job_AddScaledFeed(QomaJob* job, int32_t headRow) {
    const QomaHeadTable* head = job->head;
    if (!head->feedScalingPresent || head->rowResolution == 0) return;
    int64_t d = static_cast<int64_t>(headRow - job->feedLastHeadRow) * head->feedUnit;
    if (job->feedCounter == 0) d += head->rowResolution - 1;
    int32_t correction = 0;
    if (head->feedScalingCount > 0) correction = head->feedScaling[job->feedCounter % head->feedScalingCount];
    CmdOut_AddFeed(job->cmdOut, static_cast<int32_t>(d / head->rowResolution) + correction);
    job->feedLastHeadRow = headRow;
    ++job->feedCounter;
}
