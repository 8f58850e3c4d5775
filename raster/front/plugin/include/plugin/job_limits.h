#pragma once
// The largest values of a job record that any print mode of the plug-ins prints.

#include <cstdint>

namespace plugin {

// The expansion is the vertical resolution over 180; the highest of any print mode is 2880 dpi.
inline constexpr uint32_t kMostExpand = 2880 / 180;
// No printer of these families takes paper wider than 64 inches; a margin is at most that long.
inline constexpr int32_t kWidestPaperInches = 64;
inline constexpr int32_t kMostMarginMm = kWidestPaperInches * 254 / 10;

}  // namespace plugin
