#pragma once
// Family D's form of the text-configured colour engine (engine kind 7): the engine's own resource
// sequence, tone steps, id correction and output, with family D's readers of the header table, the
// ic_data block and the option list. Its colour output makes the library choose method 2.

#include <cstddef>
#include <cstdint>

#include "engine/cm_ic.h"
#include "engine/cm_ic_data.h"
#include "engine/status.h"

namespace familyd {

// The header table: at most 12 halftone-mode and 12 document-type names and 256 media names, every
// name at most 31 characters, with no spare name read past the lists; an ink_set column, wherever it
// stands, follows OUT_BIT.
inline constexpr CmIcHeaderRules kIcHeaderRules{.maxListName = 31,
                                                .maxMediaName = 31,
                                                .oneSpareName = false,
                                                .inkSetFirstChecked = true};
// The printer's id rows of option 512: five rows of 20 values, -999 where a row gives none; a row or
// a list longer than that room is refused as bad data, never cut.
inline constexpr CmIcRowRules kIcRowRules{.maxValues = 20, .missingValue = kIcNone, .overflowStatus = kHtBadData};
inline constexpr int32_t kIcDefaultBufferSize = 1024;

// The header table (resource 0): selects the job's row and takes its resource numbers and names.
int32_t CmIcReadTextBlock(const uint8_t* text, size_t length, CmIcEngine* engine);
// The ic_data block (resource 990), matched against the engine's ink kind, ink-set name and
// resolutions.
int32_t CmIcParseIcData(CmIcEngine* engine, IcDataRecord* record, const uint8_t* text, size_t length);
// Keyword lines are read as the engine core reads them.
using ::IcTagIntValue;
// The option step: clears the calibration flag, then reads the buffer size (option 768, 128 to 8192,
// else 512; 1024 without it), the calibration ids (option 514) or else the printer's id rows (option
// 512, next 990). Next is -1 otherwise.
int32_t Ht2ReadOptions(const CmOptionList* options, CmIcEngine* engine, CmIcPrinterIds* rows,
                       int32_t* bufferSize, int32_t* next);

// Puts family D's readers into the engine's resource sequence.
void InstallIcEngine();

}  // namespace familyd
