#pragma once
// The job record's numbers that the print modes take only within a range: the expansion, the
// horizontal conversion and the two margins.

#include "common/prnfile_info.h"

namespace joblayer {

// Whether every ranged value of the record is one that a print mode prints. With `strictCodes` the
// expansion must also be non-zero and the conversion one of 0, 1, 3 and 7; without, the plug-in does
// not read them and takes 0 and the conversion -1 (h_res half of v_res) as the print road sends them.
bool JobValuesInRange(const PRNFILE_INFO& info, bool strictCodes);

}  // namespace joblayer
