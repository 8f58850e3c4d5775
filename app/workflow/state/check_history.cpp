#include "workflow/state/check_history.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "common/le_bytes.h"
#include "state/local_time_span.h"
#include "workflow/state/atomic_file.h"
#include "workflow/state/data_folders.h"

namespace workflow {
namespace {

inline constexpr const char* kHistoryFileName = "PrnStsChk.hst";
inline constexpr int64_t kSecondsPerDay = 86400;

bool IsServiceMode(uint16_t mode) {
    return mode >= 3 && mode <= 6;
}

uint32_t* FieldOf(PRNSTS_HISTORY& history, int32_t kind) {
    switch (kind) {
        case kCheckReminder:
            return &history.reminder;
        case kCheckHeadCleaning:
            return &history.headCleaning;
        case kCheckNozzle:
            return &history.nozzleCheck;
        default:
            return nullptr;
    }
}

void Encode(const PRNSTS_HISTORY& history, uint8_t out[kCheckHistorySize]) {
    LeWriter w(out);
    w.U32(history.reminder);
    w.U32(history.headCleaning);
    w.U32(history.nozzleCheck);
}

// The stored history, zero when the file is missing; a short file fills what it holds.
PRNSTS_HISTORY ReadHistory(const std::filesystem::path& path) {
    uint8_t bytes[kCheckHistorySize] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        if (::read(fd, bytes, sizeof bytes) < 0) std::memset(bytes, 0, sizeof bytes);
        ::close(fd);
    }
    LeReader r(bytes);
    PRNSTS_HISTORY history;
    history.reminder = r.U32();
    history.headCleaning = r.U32();
    history.nozzleCheck = r.U32();
    return history;
}

// Whole days from midnight of a yyyymmdd date to now, truncated toward zero.
int64_t DaysSince(uint32_t date, const platform::LocalTime& now) {
    const int64_t start = LocalSeconds(date / 10000, date / 100 % 100, date % 100, 0, 0, 0);
    return SecondsUntilNow(start, now) / kSecondsPerDay;
}

}  // namespace

Bool16 IsCheckDue(const CheckHistoryOwner& owner, int32_t kind, PRNSTS_HISTORY& history) {
    if (IsServiceMode(owner.operationMode)) return kTrue;
    history = {};
    if (const auto folder = PrinterDataFolder(owner.dataRoot, owner.driver, owner.serial))
        history = ReadHistory(*folder / kHistoryFileName);

    const uint32_t* date = FieldOf(history, kind);
    if (date == nullptr) return kFalse;
    if (*date == 0) return kTrue;
    const int64_t days = DaysSince(*date, platform::CurrentClock().Local());
    return days >= (kind == kCheckNozzle ? 1 : 14) ? kTrue : kFalse;
}

Bool16 StoreCheckDate(const CheckHistoryOwner& owner, int32_t kind, PRNSTS_HISTORY& history) {
    if (IsServiceMode(owner.operationMode)) return kTrue;
    const platform::LocalTime now = platform::CurrentClock().Local();
    const uint32_t today = now.year * 10000u + now.month * 100u + now.day;

    const auto folder = MakeDataFolder(owner.dataRoot, owner.driver, owner.serial);
    if (!folder) return kTrue;
    const std::filesystem::path path = *folder / kHistoryFileName;
    // The other two dates are kept as the file holds them.
    PRNSTS_HISTORY stored = ReadHistory(path);
    uint32_t* field = FieldOf(stored, kind);
    if (field == nullptr) return kFalse;
    *field = today;
    *FieldOf(history, kind) = today;
    uint8_t bytes[kCheckHistorySize];
    Encode(stored, bytes);
    ReplaceFileContents(path, bytes, sizeof bytes);  // a failed write is not reported
    return kTrue;
}

}  // namespace workflow
