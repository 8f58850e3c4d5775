#pragma once

namespace svout_detail {

// Replaces resolution indexes 0 and 1 of the active mode-1 table with "svout.ov1" of the current directory,
// when the file exists. 1 when the file is absent or read whole, 0 when it is malformed (the table is then
// left as it was).
int svout_load_ov1();

}  // namespace svout_detail
