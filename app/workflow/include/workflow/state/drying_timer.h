#pragma once
// The drying countdown: a printed chart becomes measurable once its drying time
// has passed. Time comes from the platform clock.

#include <cstdint>
#include <functional>
#include <string>

#include "common/calib_file.h"
#include "platform/clock.h"
#include "workflow/manage/calib_entries.h"

namespace workflow {

class ListPanel;

inline constexpr int32_t kMaxCountdownMinutes = 120;

// Whole minutes from a local date-time to now (rounded to the second, then
// truncated); negative when the clock is behind it.
int32_t ElapsedMinutes(const CalibDateTime& since, const platform::LocalTime& now);
// What the countdown shows: 0 once dry, else the minutes left, at most 120.
int32_t RemainingDryingMinutes(int32_t elapsedMinutes, int32_t dryingMinutes);

// Called for an entry whose chart has just dried, with its entry id and new state;
// the main window updates the views of the selected entry.
using EntryDried = std::function<void(int32_t entryId, int16_t state)>;

// One tick of the countdown (every 5 seconds, at start and after each reload):
// entries in state 0 or 3 with a print date show their remaining minutes, or
// become dry (state 1 or 4, marked modified).
void OnDryingTimer(CalibEntries& entries, const std::string& dryingMinutes, ListPanel& list,
                   const EntryDried& entryDried);

// The remaining minutes of an entry: its precision print date in precision mode,
// else its calibration print date.
int32_t GetRemainingDryingMinutes(const LIST_DATA& entry, bool precisionMode,
                                  const std::string& dryingMinutes);

}  // namespace workflow
