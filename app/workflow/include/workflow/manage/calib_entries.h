#pragma once
// The main window's calibration entries of the current printer; an entry's index
// is its entry id in the list panel.

#include <memory>
#include <vector>

#include "common/calib_file.h"

namespace workflow {

using CalibEntries = std::vector<std::unique_ptr<LIST_DATA>>;

}  // namespace workflow
