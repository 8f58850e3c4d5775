#pragma once
// The dates of the periodic printer checks, one "PrnStsChk.hst" per printer (driver
// name and serial number): three little-endian u32 dates yyyymmdd, 0 when the check
// was never done.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/types.h"

namespace workflow {

inline constexpr size_t kCheckHistorySize = 12;

// Check kinds and the field each is kept in.
inline constexpr int32_t kCheckReminder = 0;
inline constexpr int32_t kCheckHeadCleaning = 3;
inline constexpr int32_t kCheckNozzle = 4;

struct PRNSTS_HISTORY {
    uint32_t reminder;      // kind 0
    uint32_t headCleaning;  // kind 3
    uint32_t nozzleCheck;   // kind 4
};
static_assert(sizeof(PRNSTS_HISTORY) == kCheckHistorySize);

// Whose history: the data root and the current printer.
struct CheckHistoryOwner {
    std::filesystem::path dataRoot;
    std::string driver;
    std::string serial;
    uint16_t operationMode = 0;  // in the service modes 3 to 6 every check is due and nothing is stored
};

// Reads the printer's history into history (zero when there is none) and tells
// whether the check is due: kinds 0 and 3 after 14 days, kind 4 after 1 day, at
// once when never done; any other kind is never due.
Bool16 IsCheckDue(const CheckHistoryOwner& owner, int32_t kind, PRNSTS_HISTORY& history);
// The same for a history at hand.
Bool16 IsCheckDueIn(const PRNSTS_HISTORY& history, int32_t kind);
// Stores today's local date for the check and in history, under the file's lock
// so that dates stored at the same time by another instance are kept. FALSE for
// an unknown kind, for names that would leave the data folder and when the file
// cannot be written (the file and history are then as they were).
Bool16 StoreCheckDate(const CheckHistoryOwner& owner, int32_t kind, PRNSTS_HISTORY& history);

// The history from the file's bytes; only the first kCheckHistorySize count, and
// the fields a shorter file lacks are 0.
PRNSTS_HISTORY DecodeCheckHistory(const uint8_t* stored, size_t size);

}  // namespace workflow
