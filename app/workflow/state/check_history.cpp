/*
 * Keeps the date on which each kind of printer check was last done, in one small file in the
 * printer's data folder, and tells from it whether a check is due again. Asking reads the file and
 * counts the days since the date; storing rereads the file under a lock, changes one date and
 * writes the whole record back. A date of 0 means none is stored. In the service modes a check
 * counts as due and the file is neither read nor written.
 */
#include "workflow/state/check_history.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/le_bytes.h"
#include "platform/atomic_file.h"
#include "state/local_time_span.h"
#include "workflow/state/data_folders.h"
#include "workflow/state/file_prefix.h"

namespace workflow {
namespace {

inline constexpr const char* kHistoryFileName = "PrnStsChk.hst";
inline constexpr int64_t kSecondsPerDay = 86400;

bool IsServiceMode(uint16_t mode) {
    return mode >= 3 && mode <= 6;
}

// The pointer leads into the caller's record, so writing through it changes that record. An
// unknown kind gives null, which callers must test for.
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

// The stored history: 0, or the errno of a failed read (ENOENT for a missing
// file) with history zero. A short file fills what it holds.
int ReadHistory(const std::filesystem::path& path, PRNSTS_HISTORY& history) {
    std::vector<uint8_t> bytes;
    const int error = ReadFilePrefix(path, bytes, kCheckHistorySize);
    history = DecodeCheckHistory(bytes.data(), bytes.size());
    return error;
}

// Whole days from midnight of a yyyymmdd date to now, truncated toward zero.
int64_t DaysSince(uint32_t date, const platform::LocalTime& now) {
    // 20240315 splits into 2024, 3 and 15.
    const int64_t start = LocalSeconds(date / 10000, date / 100 % 100, date % 100, 0, 0, 0);
    return SecondsUntilNow(start, now) / kSecondsPerDay;
}

}  // namespace

PRNSTS_HISTORY DecodeCheckHistory(const uint8_t* stored, size_t size) {
    // Zeroed first, so that a date beyond the end of a short file decodes as 0: with 8 stored
    // bytes the nozzle date is 0 and that check is due.
    uint8_t bytes[kCheckHistorySize] = {};
    if (stored != nullptr) std::memcpy(bytes, stored, std::min(size, kCheckHistorySize));
    LeReader r(bytes);
    PRNSTS_HISTORY history;
    history.reminder = r.U32();
    history.headCleaning = r.U32();
    history.nozzleCheck = r.U32();
    return history;
}

Bool16 IsCheckDue(const CheckHistoryOwner& owner, int32_t kind, PRNSTS_HISTORY& history) {
    if (IsServiceMode(owner.operationMode)) return kTrue;
    history = {};
    // A failed read is not reported. The history stays zero, which makes a known kind due.
    if (const auto folder = PrinterDataFolder(owner.dataRoot, owner.driver, owner.serial))
        ReadHistory(*folder / kHistoryFileName, history);
    return IsCheckDueIn(history, kind);
}

Bool16 IsCheckDueIn(const PRNSTS_HISTORY& history, int32_t kind) {
    PRNSTS_HISTORY dates = history;
    const uint32_t* date = FieldOf(dates, kind);
    if (date == nullptr) return kFalse;
    if (*date == 0) return kTrue;
    const int64_t days = DaysSince(*date, platform::CurrentClock().Local());
    // A reminder dated 1 March is 13 days old on the 14th and falls due on the 15th; a nozzle
    // check falls due the day after its date.
    return days >= (kind == kCheckNozzle ? 1 : 14) ? kTrue : kFalse;
}

// The caller's history takes the new date only after the file is written, and its other dates are
// not refreshed from the file.
Bool16 StoreCheckDate(const CheckHistoryOwner& owner, int32_t kind, PRNSTS_HISTORY& history) {
    if (IsServiceMode(owner.operationMode)) return kTrue;
    const platform::LocalTime now = platform::CurrentClock().Local();
    const uint32_t today = now.year * 10000u + now.month * 100u + now.day;

    const auto folder = MakeDataFolder(owner.dataRoot, owner.driver, owner.serial);
    if (!folder || FieldOf(history, kind) == nullptr) return kFalse;
    const std::filesystem::path path = *folder / kHistoryFileName;
    // The other two dates are kept as the file holds them, also when another
    // instance stores one of them at the same time.
    const platform::FileLock lock(path);
    if (!lock.held()) return kFalse;
    PRNSTS_HISTORY stored;
    // A missing file is a first save and starts from zeros. Any other error stops here, since
    // writing would replace the unread dates with zeros.
    if (const int error = ReadHistory(path, stored); error != 0 && error != ENOENT) return kFalse;
    *FieldOf(stored, kind) = today;
    uint8_t bytes[kCheckHistorySize];
    Encode(stored, bytes);
    if (platform::WriteFileAtomically(path, bytes, sizeof bytes) != 0) return kFalse;
    *FieldOf(history, kind) = today;
    return kTrue;
}

}  // namespace workflow
