#pragma once
// The management and manual views' commands on the selected entry: import and
// export of a calibration file, comment edit, delete.

#include <cstdint>
#include <string>

#include "common/calib_file.h"
#include "common/types.h"
#include "workflow/manage/calib_entries.h"
#include "workflow/manage/manage_context.h"

namespace workflow {

// Whether a calibration file may be taken in: its header's total size is the
// file's length, it holds 1 to 16 tables and each lies inside the file's data.
// head is the file's first 510 bytes as read.
bool IsCompleteCalibFile(const uint8_t head[kCalibHeadSize], uint64_t fileSize);

// Copies a calibration file of the current printer into its data folder under a
// new name and fills the entry from it. FALSE (after the box that says why) for a
// file that cannot be used here; nothing is left behind then.
Bool16 ImportCalibFile(const ManageContext& context, const std::string& path, LIST_DATA& entry);

// The commands; each returns the selected state.
int16_t OnImportFile(const ManageContext& context, CalibEntries& entries, SelectionMarks& selection);
int16_t OnExportFile(const ManageContext& context, CalibEntries& entries, int32_t selected,
                     SelectionMarks& selection);
void OnEditComment(const ManageContext& context, CalibEntries& entries, int32_t selected);
int16_t OnDeleteEntry(const ManageContext& context, CalibEntries& entries, int32_t selected,
                      SelectionMarks& selection);

// Applies the list panel's selected entry once the printer is confirmed, and shows
// what the calibration covers. TRUE when it was applied.
Bool16 OnApplyEntry(const ManageContext& context, CalibEntries& entries, SelectionMarks& selection);
// Releases an applied selected entry, applies any other; returns the selected state.
int16_t OnToggleApply(const ManageContext& context, CalibEntries& entries, SelectionMarks& selection);

}  // namespace workflow
