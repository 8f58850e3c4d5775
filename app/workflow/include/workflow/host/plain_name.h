#pragma once
// Names from files, the printer, plug-in lists or the operator that become one
// element of a path.

#include <string_view>

namespace workflow {

// True for a name that stays inside its folder: not empty, not "." or "..", no '/'.
bool IsPlainName(std::string_view name);

}  // namespace workflow
