// Date-time conversions between local time and UTC for the stored calibration dates.

#include <ctime>

#include "common/calib_file.h"

namespace {

bool IsValidDate(const CalibDateTime& d) {
    return d.year >= 1601 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 && d.hour < 24 &&
           d.minute < 60 && d.second < 60;
}

std::tm ToTm(const CalibDateTime& d) {
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = d.hour;
    tm.tm_min = d.minute;
    tm.tm_sec = d.second;
    return tm;
}

CalibDateTime FromTm(const std::tm& tm) {
    return {static_cast<uint16_t>(tm.tm_year + 1900), static_cast<uint16_t>(tm.tm_mon + 1),
            static_cast<uint16_t>(tm.tm_mday),        static_cast<uint16_t>(tm.tm_hour),
            static_cast<uint16_t>(tm.tm_min),         static_cast<uint16_t>(tm.tm_sec)};
}

bool SameFields(const CalibDateTime& a, const CalibDateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

}  // namespace

void UtcToLocalDateTime(CalibDateTime& dateTime) {
    if (!IsValidDate(dateTime)) return;
    std::tm utc = ToTm(dateTime);
    const std::time_t seconds = timegm(&utc);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return;
    dateTime = FromTm(local);
}

void LocalToUtcDateTime(CalibDateTime& dateTime) {
    if (!IsValidDate(dateTime)) return;
    // The offset in force on that date, so that a date converted to local time and
    // back comes out unchanged across a daylight-saving change. In the hour that
    // repeats when the clocks go back, the standard-time reading is taken.
    std::tm local = ToTm(dateTime);
    local.tm_isdst = -1;
    std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1)) return;
    std::tm standard = ToTm(dateTime);
    standard.tm_isdst = 0;
    const std::time_t standardSeconds = std::mktime(&standard);
    if (standardSeconds != static_cast<std::time_t>(-1) && standard.tm_isdst == 0 &&
        SameFields(FromTm(standard), dateTime))
        seconds = standardSeconds;
    std::tm utc{};
    if (gmtime_r(&seconds, &utc) == nullptr) return;
    dateTime = FromTm(utc);
}
