#pragma once
// The calibration entries of the current printer: read from its data folder,
// checked against the printer and the model, kept in step with the registry, and
// written back when changed.

#include <cstdint>
#include <string>

#include "common/calib_file.h"
#include "common/types.h"
#include "workflow/calibfile/calib_file_io.h"
#include "workflow/manage/calib_entries.h"
#include "workflow/manage/manage_context.h"
#include "workflow/state/drying_timer.h"

namespace workflow {

// Entry check codes.
inline constexpr int32_t kEntryUsable = 0;
inline constexpr int32_t kEntryOtherDriver = 2;
inline constexpr int32_t kEntryOtherSerial = 3;
inline constexpr int32_t kEntryNotCalibrated = 4;
inline constexpr int32_t kEntryUnknownDevice = 5;
inline constexpr int32_t kEntryUnknownCalibIndex = 6;
inline constexpr int32_t kEntryOtherBlackInk = 7;

// Files shorter than this hold no information block worth listing.
inline constexpr uint64_t kMinCalibFileSize = 352;

// A name the list reads as a calibration file: "dat*.clb".
bool IsCalibFileName(const std::string& name);

// Whether the entry belongs to the current printer and model (codes above). Older
// blocks name the first-generation instrument "i1"; it becomes "Eye-One".
int32_t CheckEntry(const ManageContext& context, LIST_DATA& entry, bool paperSourceOnly);

// Brings the entry's applied flag in step with the registry (and writes the
// registry when the entry can no longer be in force).
void UpdateAppliedState(const ManageContext& context, LIST_DATA& entry);

// Fills the entry from a calibration file of the current printer (upgrading an
// older file on the way). FALSE for a file that is not a usable entry. A
// calibrated file that does not hold all its tables is taken in state 1 (ready to
// measure again) with *damaged set.
Bool16 LoadEntryFromFile(const ManageContext& context, const std::string& path, LIST_DATA& entry,
                         bool* damaged = nullptr);

// Whether the file at path is a calibrated file holding every table its header
// names.
bool IsCalibFileComplete(const char* path);

// Writes the information block of every modified entry into its file; the first
// failure says where and why (error 0: every write succeeded).
CalibWriteFailure WriteBackModified(const ManageContext& context, CalibEntries& entries);
// Writes back, empties the entries and the list panel.
void FreeEntries(const ManageContext& context, CalibEntries& entries);

// Which entries a reload shows.
enum class ListFilter {
    kAll,
    kPrecisionExisting,  // the precision wizard on an existing check: states 3 to 5
    kPrecisionNew,       // the precision wizard on a new check: state 2
};

struct ReloadRequest {
    bool placeholderOnly = false;   // the wizard of a new calibration: nothing is read
    bool placeholderFirst = false;  // the manual view
    ListFilter filter = ListFilter::kAll;
    std::string dryingMinutes = "30";
    EntryDried entryDried;
};

// Reads the entries of the current printer anew and runs the drying countdown once. 0.
int32_t ReloadEntries(const ManageContext& context, CalibEntries& entries, const ReloadRequest& request);

// Creates the file of a new entry (state 0) and appends it, selected. 0, or -6 when
// the file cannot be created (where and why in `failure`, when given).
int32_t AddNewEntry(const ManageContext& context, CalibEntries& entries, std::unique_ptr<LIST_DATA> entry,
                    CalibWriteFailure* failure = nullptr);

}  // namespace workflow
