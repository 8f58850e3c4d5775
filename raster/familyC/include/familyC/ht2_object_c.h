#pragma once
// The family-C method-2 object: the engine core's method-2 object under the family's profile. Its
// colour tables, dither matrix, level-table header ("HL<cctcn", resource 991) and level tables are
// read as the core reads them; the family differs in the dither matrix it takes when the colour
// output names none (701, 704, 702, 703 for ratio codes 0 to 3), in the header's signature, in its
// band drivers and in the tag reader of the ic_data block.

#include <cstdint>
#include <string_view>

#include "engine/cm_ic.h"
#include "engine/dispatch.h"
#include "engine/ht2_object.h"

namespace familyC {

extern const Ht2Profile kHt2ProfileC;

// Creates the object from the halftone parameters and the text-configured engine's colour output
// and writes the first resource number (the colour-table resource): 0, 257, 258, or 768 for a ratio
// other than H = V, H = 2V, H = 4V and V = 2H (V = 2H is refused by the band check instead).
int32_t Ht2Create(const HalftoneParam& params, const CmIcTable& colourOutput, int32_t* firstResource,
                  Ht2Object** object);
// Frees the buffers, then the object: 0, 259 or 260.
int32_t Ht2Delete(Ht2Object* object);

// The value of the tag `name` at the start of `text`, "<name=digits>": 0, or 768 when the text does
// not open with "<name=", holds no ">" within the 127 characters after it, holds anything but
// digits before it, or a number beyond 32 bits. The value is -999 unless a number was read.
int32_t IcTagIntValue(std::string_view text, std::string_view name, int32_t* value);

// The ic_data step of the text-configured engine with the family's tag reader.
int32_t CmIcReadIcData(CmIcEngine* engine, const uint8_t* block, size_t length);

// The library's method-2 entry with the family's object.
HalftoneMethodOps Ht2MethodOps();

}  // namespace familyC
