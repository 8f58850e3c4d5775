#pragma once
// The record by which a status answer built from the standard printer objects (not the printer's
// private status form) is told apart. The communication library writes it, the engine reads it.
// Its one data byte names what keeps the printer from printing, as far as the standard objects say.

#include <cstdint>

namespace standard_status {

inline constexpr uint8_t kRecordType = 0x70;

enum Cause : uint8_t {
    kCauseNone = 0,  // ready, busy, paper out or a fault the objects do not name
    kCauseDoorOpen = 1,
    kCauseJammed = 2,
    kCauseOffline = 3,
    kCauseInkEmpty = 4,
    kCauseServiceRequested = 5,
    kCauseDeviceDown = 6,
    kCauseLast = kCauseDeviceDown,
};

}  // namespace standard_status
