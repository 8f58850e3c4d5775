/*
 * Counts down the drying time of printed calibration sheets. Each timer call compares the print
 * time of every waiting entry with the local clock, shows the minutes left in the list, and moves
 * an entry whose time is up to its dry state. The same arithmetic serves a query for a single
 * entry.
 */
#include "workflow/state/drying_timer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "state/local_time_span.h"
#include "workflow/host/list_panel.h"

namespace workflow {

int32_t ElapsedMinutes(const CalibDateTime& since, const platform::LocalTime& now) {
    const int64_t start =
        LocalSeconds(since.year, since.month, since.day, since.hour, since.minute, since.second);
    return static_cast<int32_t>(SecondsUntilNow(start, now) / 60);
}

// With 10 of 30 minutes gone this gives 20; at 30 or more it gives 0, never a negative number.
int32_t RemainingDryingMinutes(int32_t elapsedMinutes, int32_t dryingMinutes) {
    if (elapsedMinutes >= dryingMinutes) return 0;
    // A clock set back behind the print time would show more than the longest drying time.
    return std::min(dryingMinutes - elapsedMinutes, kMaxCountdownMinutes);
}

void OnDryingTimer(CalibEntries& entries, const std::string& dryingMinutes, ListPanel& list,
                   const EntryDried& entryDried) {
    const int32_t d = std::atoi(dryingMinutes.c_str());
    // Read once, so that all entries are measured against the same moment.
    const platform::LocalTime now = platform::CurrentClock().Local();
    for (size_t id = 0; id < entries.size(); ++id) {
        CALIB_INFO& info = entries[id]->info;
        const CalibDateTime* printed = nullptr;
        // Year 0 marks a print date that was never set; such an entry is skipped and keeps its
        // state.
        if (info.state == kCalibStatePrinted && info.printDate.year != 0) printed = &info.printDate;
        if (info.state == kCalibStatePrecisionPrinted && info.precisionPrintDate.year != 0)
            printed = &info.precisionPrintDate;
        if (printed == nullptr) continue;

        const auto entryId = static_cast<int32_t>(id);
        const int32_t remaining = RemainingDryingMinutes(ElapsedMinutes(*printed, now), d);
        if (remaining > 0) {
            char text[16];
            std::snprintf(text, sizeof text, "%3d", remaining);
            list.SetEntryState(entryId, info.state, text);
            continue;
        }
        // Only the two printed states get this far, so whatever is not kCalibStatePrinted is the
        // precision print. The new state also takes the entry out of later countdowns.
        info.state = info.state == kCalibStatePrinted ? kCalibStateDry : kCalibStatePrecisionDry;
        entries[id]->dirty = 1;
        list.SetEntryState(entryId, info.state, "");
        if (entryDried) entryDried(entryId, info.state);
    }
}

// Unlike the timer, this checks neither the entry's state nor whether the date is set, so the
// caller must pick the mode whose print has been made.
int32_t GetRemainingDryingMinutes(const LIST_DATA& entry, bool precisionMode,
                                  const std::string& dryingMinutes) {
    const CalibDateTime& printed = precisionMode ? entry.info.precisionPrintDate : entry.info.printDate;
    return RemainingDryingMinutes(ElapsedMinutes(printed, platform::CurrentClock().Local()),
                                  std::atoi(dryingMinutes.c_str()));
}

}  // namespace workflow
