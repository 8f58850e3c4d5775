#pragma once
// The operator's comment in an information block.

#include <string>

#include "common/calib_file.h"

namespace workflow {

// The comment field holds at most 32 characters and always a zero byte; a UTF-8
// character is never cut. The rest of the field is zero.
void StoreComment(CALIB_INFO& info, const std::string& text);

}  // namespace workflow
