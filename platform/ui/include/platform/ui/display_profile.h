#pragma once
// The colour profile of the display: the ICC profile a colour-managed desktop sets on the X display
// (the _ICC_PROFILE property of the first screen's root window).

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::ui {

// The profile's bytes; empty when there is no X display or none was set. `display` names the X
// display to ask (null: $DISPLAY).
std::vector<uint8_t> DisplayIccProfile(const char* display = nullptr);

// Tests give the profile instead of the display (nullopt asks the display again).
void SetDisplayIccProfileForTesting(std::optional<std::vector<uint8_t>> profile);

}  // namespace platform::ui
