#pragma once
// Spans between two local date-times counted on the calendar, as the drying
// countdown and the check history count them.

#include <cstdint>

#include "platform/clock.h"

namespace workflow {

// Days since 1970-01-01 of a proleptic Gregorian date.
inline int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

inline int64_t LocalSeconds(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                            int64_t second) {
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// Seconds from the given local date-time to now, rounded to the nearest second.
inline int64_t SecondsUntilNow(int64_t fromLocalSeconds, const platform::LocalTime& now) {
    const int64_t nowSeconds = LocalSeconds(now.year, now.month, now.day, now.hour, now.minute, now.second);
    return nowSeconds - fromLocalSeconds + (now.milliseconds >= 500 ? 1 : 0);
}

}  // namespace workflow
