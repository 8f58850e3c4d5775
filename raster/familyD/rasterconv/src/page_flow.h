#pragma once
// The page flow between the checks of the exported operations: page set-up, storing rows, writing the
// passes whose rows are complete, blank skipping, colour/monochrome switching and the page end; and the
// pass emitters it calls.

#include <cstdint>

#include "job.h"

int32_t Job_InstallConverters(QomaJob* job);
int32_t Page_OrderPlanes(QomaJob* job);
int32_t Job_StartPageFlow(QomaJob* job, int32_t leftOffset);
// A block ending past the last printable row (counted after the first printable row) makes it the
// smallest multiple of the printable rows that holds the block, or the largest row number when no such
// multiple fits; 14 when the block ends beyond every row number or the page has no printable rows.
int32_t Draw_GrowPage(int32_t printableRows, int32_t firstPrintableRow, int64_t blockEnd, int32_t* lastPrintableRow);
// DrawData's check of a line block (13 without one, 14 for one it cannot take) and, in generation E,
// the growth of a variant-3 page to hold the block.
int32_t Draw_CheckBlock(QomaJob* job, const QomaLineBlock* block);
int32_t Job_DrawRows(QomaJob* job, const QomaLineBlock* block);
int32_t Job_EndPageFlow(QomaJob* job);

void Job_UpdateFlushLimit(QomaJob* job);
// The first row of [start, start + count) with data in any plane among the rows the ring still holds;
// -1 when none.
int32_t Job_FindData(const QomaJob* job, int32_t start, int32_t count);
// Moves the head one pass without writing it.
int32_t Job_AdvancePass(QomaJob* job);
// Over a blank window: one pass, or with `wholeWindow` passes until `*counter` is a multiple of
// `period`.
int32_t Job_AdvanceOverBlank(QomaJob* job, bool wholeWindow, const int32_t* counter, int32_t period);
int32_t Job_EmitReadyPasses(QomaJob* job);
int32_t Job_PrepareNextPass(QomaJob* job, bool* moved);
// The tail check, once the last printable row has arrived: a page whose data ends inside the closing
// window restarts the plan at its closing part, and blank skipping ends.
int32_t Job_CheckTailRows(QomaJob* job, bool* moved);
int32_t Job_SkipBlankRows(QomaJob* job, bool* moved);
void Job_FindModeSwitchRow(QomaJob* job);
int32_t Job_SwitchColourMode(QomaJob* job);
void Job_AddScaledFeed(QomaJob* job, int32_t headRow);

// The ring row of page-plan row `row` in stored plane `plane`, or null when the ring holds no data
// for it (never received, already overwritten, or blank in that plane).
const uint8_t* Job_RowData(const QomaJob* job, int32_t row, int32_t plane);

// Horizontal position of a block whose data lies between left edge L and right edge R of the ring rows.
struct QomaHPosition {
    int32_t offset;    // first ring byte sent
    int32_t count;     // ring bytes sent
    int32_t position;  // ESC ( $ value
};
QomaHPosition Pass_HPosition(const QomaJob* job, int32_t left, int32_t right, int32_t phase);
// The converter slot (0 to 6) of a nozzle marked `marking` in `pass`; -1 for a nozzle that prints nothing.
int32_t Pass_ConverterKind(const QomaJob* job, const QomaPass* pass, uint8_t marking);
int32_t Pass_EmitStandard(QomaJob* job);
int32_t Pass_EmitShifted(QomaJob* job);
int32_t Pass_EmitPaired(QomaJob* job);

// Generation E: the page start of the converter tables and the pass features (colour-code rows, repeat
// plane, density split, dot switch) for the page's sub-byte dot shift, and the two emitters.
int32_t Page_StartFeatures(QomaJob* job, int32_t dotShift);
// The switching state of the page; gives the planes that monochrome printing leaves out.
void Page_StartSwitching(QomaJob* job, int16_t* colourMask);
int32_t Pass_EmitStandardE(QomaJob* job);
int32_t Pass_EmitShiftedE(QomaJob* job);
// Generation E's switching: the page start (returns the colour mask the ring searches with, 0 without
// switching), the checks before a pass (55 for a state outside 1 to 4) and the switch itself.
int16_t Band_StartPage(QomaJob* job, int16_t colourMask);
int32_t Band_PrepareNextPass(QomaJob* job, bool* moved);
int32_t Job_SwitchColourModeE(QomaJob* job);
