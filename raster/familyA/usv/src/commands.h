#pragma once
// The printer-command builder of the usv library and the small operations that work out a command's
// arguments from the engine. Every byte the library writes goes through usv_command and usv_write.

#include <cstddef>
#include <cstdint>

#include "engine.h"

namespace usv {

// The argument record of usv_command: up to four numbers, or data and a length.
struct CommandArgs {
    int32_t a = 0, b = 0, c = 0, d = 0;
    const uint8_t* data = nullptr;
    size_t length = 0;
};

// Lays out the bytes of kind (0 to 25) and writes them: 1 written, 0 not (a kind whose feature flag is
// off, or out of range, writes nothing and gives 0).
int usv_command(UsvEngine& e, int kind, const CommandArgs& args);
// Appends the bytes to the print-file stream: kind 2 writes nothing and gives 0, kind 11 (form feed)
// writes nothing and gives 1.
int usv_write(const UsvTableSource* source, int kind, const uint8_t* bytes, size_t length);

// The command operations: each throws Failure{kWriteFailed} when a write fails, and Failure{0} where
// the pass fails without a code.
void ColourSelect(UsvEngine& e, int channelIndex);
void RasterHeader(UsvEngine& e, int channelIndex, bool compressed, int bytes, int lines, int interleave);
void RasterResolution(UsvEngine& e);
void DotSize(UsvEngine& e, int value);
// The horizontal position p of a pass (before the coarse x offset); secondHalf marks the second block
// of a split pass, which always gets its command.
void HorizontalPosition(UsvEngine& e, int64_t p, int interleave, bool secondHalf);
void VerticalFeed(UsvEngine& e, int lines);
void Direction(UsvEngine& e, int passCounter);
void ColourMonoSwitch(UsvEngine& e, int monochrome);
void JobStart(UsvEngine& e);
void EndOfPass(UsvEngine& e);
void CarriageReturn(UsvEngine& e);
void RawData(UsvEngine& e, const uint8_t* data, size_t length);

}  // namespace usv
