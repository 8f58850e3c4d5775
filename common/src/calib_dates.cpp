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
    // The current offset from UTC, not the one in force on that date.
    const std::time_t now = std::time(nullptr);
    std::tm nowLocal{};
    if (localtime_r(&now, &nowLocal) == nullptr) return;
    std::tm local = ToTm(dateTime);
    const std::time_t seconds = timegm(&local) - nowLocal.tm_gmtoff;
    std::tm utc{};
    if (gmtime_r(&seconds, &utc) == nullptr) return;
    dateTime = FromTm(utc);
}
