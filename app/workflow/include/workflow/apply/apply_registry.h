#pragma once
// The registration through which the printer driver applies a calibration:
// HKEY_LOCAL_MACHINE "Software\ORVEX\Printer\ORVEX Tresselon\<driver>\<serial>\<id>"
// (id as six digits) with "Flag" (DWORD, 1 in force) and "CalFN" (the file's full
// path). One calibration may be registered under its own calibration index id and
// under the apply-target id the model maps it to.

#include <cstdint>
#include <optional>
#include <string>

#include "common/calib_file.h"
#include "common/types.h"
#include "workflow/manage/calib_entries.h"

namespace workflow {

struct ManageContext;
class WorkflowUi;

inline constexpr const char* kApplyRegistryRoot = "Software\\ORVEX\\Printer\\ORVEX Tresselon";

// Read-back results.
inline constexpr int32_t kApplyNone = 0;        // nothing in force, or no key
inline constexpr int32_t kApplyThisFile = 1;    // this entry's file is in force
inline constexpr int32_t kApplyOtherFile = -1;  // another file is in force

// The key of a printer, or of one of its calibration indexes; empty when the
// driver name or serial number would not stay one key name.
std::string ApplyPrinterKey(const CALIB_INFO& info);
std::string ApplyKey(const CALIB_INFO& info, int32_t calibIndexId);

// Writes the registration of the entry's own calibration index id by its applied
// flag: 1 creates the key and writes "Flag" 1 and "CalFN"; 0 writes "Flag" 0 into
// an existing key that names the entry's file and keeps "CalFN". A key naming
// another file, or no key, is left alone: that registration is not the entry's.
Bool16 WriteApplyRegistry(const LIST_DATA& entry);
// Reads back the registration under an id: kApplyThisFile when it names the
// entry's file (letter case aside), kApplyOtherFile when another, else kApplyNone.
int32_t ReadApplyRegistry(const LIST_DATA& entry, int32_t calibIndexId);

// Registers the entry under another id (a copy carrying that id and flag).
Bool16 WriteApplyRegistryAs(const LIST_DATA& entry, int32_t calibIndexId, int32_t applied);

// What the key of one calibration index held before a change, so that a failed
// change can put it back as it was.
struct SavedRegistration {
    int32_t calibIndexId = 0;
    bool keyExisted = false;
    std::optional<uint32_t> flag;
    std::optional<std::string> file;
};
SavedRegistration SaveRegistration(const LIST_DATA& entry, int32_t calibIndexId);
// Puts the key back: a key that did not exist is removed again; values that were
// missing are removed. FALSE when the store refuses.
Bool16 RestoreRegistration(const LIST_DATA& entry, const SavedRegistration& saved);
// Removes the key of an id when it names the entry's file; a key naming another
// file, or none, is left alone. FALSE when the store refuses.
Bool16 RemoveApplyRegistration(const LIST_DATA& entry, int32_t calibIndexId);

// Deletes the entry's file (a missing file is fine; else text 724) and, when it is
// applied, its registration (text 718 when the store refuses).
Bool16 DeleteCalibration(const LIST_DATA& entry, WorkflowUi& ui);

// Applies the selected entry: registers it (and under its apply-target id),
// rewrites its information block and clears the applied flag of every other entry
// whose calibration index it takes over (its own id and its apply-target id). Only
// a calibrated entry whose file holds all its tables is applied (else text 719).
// On failure every key it touched is put back as it was and the entry keeps its
// applied flag.
Bool16 ApplyCalibration(const ManageContext& context, CalibEntries& entries, int32_t selected);

// Releases the selected entry: "Flag" 0 under its id and its apply-target id,
// each only while it names this entry's file; then rewrites its information
// block. On failure (text 718 or 709) both keys are put back as they were and the
// entry stays applied.
Bool16 ReleaseEntry(const ManageContext& context, LIST_DATA& entry);

}  // namespace workflow
