#pragma once
// The line store of the usv library: slots grouped in rings by line residue, sized at open against the
// machine's memory, filled line by line and released as passes complete the lines.

#include "engine.h"

namespace usv {

// The stored line width, the x-offset split and the work buffers (after the weave is known).
void SetLineGeometry(UsvEngine& e);
// The slot count the store needs.
int StoreSlots(const UsvEngine& e);
// Allocates the slot table and one block of slot data; kOutOfMemory when the machine's memory holds
// fewer slots than the store needs.
void AllocateStore(UsvEngine& e);
// Marks every slot free and resets the rings.
void ResetStore(UsvEngine& e);

// The slot holding line, or null.
Slot* FindSlot(UsvEngine& e, int line);
// Stores the lines of a band (after any gap as blank lines), printing passes when a slot is busy.
void PutLines(UsvEngine& e, const UsvBand& band, bool wait, bool end);

// Copies one plane into a stored line of width `stored` with a bit offset, mirrored or not, and fills
// in the first column, trailing and blank values; kLineTooWide when it does not fit.
void CopyPlane(const uint8_t* source, int width, uint8_t* stored, int storedWidth, int bitOffset, bool mirrored,
               int bitsPerPixel, int32_t* firstColumn, int32_t* trailing, uint8_t* blank);

// Whether the line lies in the range the page prints.
bool Printable(const UsvEngine& e, int line);

}  // namespace usv
