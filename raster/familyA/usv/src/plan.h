#pragma once
// The pass planner of the usv library: the six weave phases of a page, their feeds, and where the next
// pass goes, including the transitions into the body, the bottom and the pad.

#include "engine.h"

namespace usv {

// The lines advanced before pass a of row b.
int Feed(const UsvEngine& e, int row, int pass);
// The sum of the feeds before passes 1 to count of row b.
int SumFeeds(const UsvEngine& e, int row, int count);
// The pass count of row b (computed ones resolved).
int RowPasses(const UsvEngine& e, int row);

// Start lines, pass counts and end lines of the rows, after the weave and head offsets are read.
void SetupPhases(UsvEngine& e);
// True when the print mode's bottom length keeps the current pass's nozzles off the line.
bool OutsideBottomLength(const UsvEngine& e, int line);
// The nozzles at the bottom of the head that the current pass leaves off: in rows 0 and 1 those whose
// lines the following rows print with every pass; 0 elsewhere.
int TopReduction(const UsvEngine& e, const Phase& phase);
// Puts the planner at the first pass of a page.
void ResetPlanner(UsvEngine& e);
// Moves the planner to the next pass; marks the page finished past the last row.
void Advance(UsvEngine& e);
// With blank lines skipped: at the first pass of each cycle of P passes, moves the head down over the
// blank lines above the first line with dots; throws kNotReady while none has arrived and kFinished
// once none is left.
void SkipToData(UsvEngine& e);
// Grows the page and every bottom position by the page length given at open.
void ExtendPage(UsvEngine& e);

// Prints the current pass (or skips it when it prints nothing) and advances; throws kNotReady when
// the pass needs lines that have not arrived, kFinished when the page is done.
void PrintNextPass(UsvEngine& e);

}  // namespace usv
