// Reading, checking and writing back the calibration entries of the current printer.

#include "workflow/manage/calib_list.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <vector>

#include "common/strings.h"
#include "workflow/apply/apply_registry.h"
#include "workflow/host/list_panel.h"
#include "workflow/host/workflow_ui.h"
#include "workflow/manage/manage_commands.h"
#include "workflow/state/data_folders.h"

namespace workflow {
namespace {

// The calibration files of a folder in name order.
std::vector<std::filesystem::path> CalibFilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file(error) && IsCalibFileName(it->path().filename().string()))
            files.push_back(it->path());
    }
    // Directory iteration has no set order, and the position in this list becomes the row id, so
    // sorting gives the same files the same order on each reload.
    std::sort(files.begin(), files.end());
    return files;
}

// An exact match is used for kPrecisionNew, so an entry drops out of it once its state moves past
// calibrated. kPrecisionExisting takes its threshold state and everything above it.
bool Keeps(ListFilter filter, int16_t state) {
    switch (filter) {
        case ListFilter::kPrecisionExisting:
            return state >= kCalibStatePrecisionPrinted;
        case ListFilter::kPrecisionNew:
            return state == kCalibStateCalibrated;
        default:
            return true;
    }
}

// Sets the registration under an apply-target id back to "Flag" 0; the writer
// leaves it alone when it names another file (several indexes may share the id).
void ReleaseTarget(const LIST_DATA& entry, int32_t target) {
    if (target > 0) WriteApplyRegistryAs(entry, target, 0);
}

// A size that cannot be read comes back as 0, so callers need no separate test for a missing file.
uint64_t FileSizeOf(const std::string& path) {
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

}  // namespace

// The minimum of 7 is the prefix plus the suffix, so the two cannot overlap and size() - 4 cannot
// wrap. "dat.clb" passes with nothing between them, while "dat.CLB" fails because the comparison
// is case-sensitive.
bool IsCalibFileName(const std::string& name) {
    return name.size() >= 7 && name.compare(0, 3, "dat") == 0 &&
           name.compare(name.size() - 4, 4, ".clb") == 0;
}

// The tests run in a fixed order and the first mismatch is returned, so a file from another driver
// is reported as that even if its serial differs too. kEntryNotCalibrated comes last and means
// that everything else fitted, which is why LoadEntryFromFile accepts it.
int32_t CheckEntry(const ManageContext& context, LIST_DATA& entry, bool paperSourceOnly) {
    CALIB_INFO& info = entry.info;
    if (StrICmp(info.driverName, context.currentDriver.c_str()) != 0) return kEntryOtherDriver;
    if (std::strcmp(info.serial, context.currentSerial.c_str()) != 0) return kEntryOtherSerial;
    // Older entries name this device "i1". The rename has to come before the lookup below, which
    // compares with the current names. It changes the entry in memory only and does not mark it
    // dirty.
    if (info.version < kCalibVersion && StrICmp(info.deviceName, "i1") == 0)
        StrCpyS(info.deviceName, sizeof info.deviceName, "Eye-One");

    const bool knownDevice = std::any_of(
        context.measuringDevices.begin(), context.measuringDevices.end(),
        [&info](const std::string& device) { return StrICmp(device.c_str(), info.deviceName) == 0; });
    // In the management step an entry stays acceptable even when its measuring device is not among
    // the known ones.
    if (!knownDevice && context.step != kStepManagement) return kEntryUnknownDevice;

    models::CALIB_INDEX index;
    // The id is compared once more after the lookup, so a record with a different id does not
    // count as found. An id of 0 or less skips the lookup and ends as kEntryUnknownCalibIndex.
    if (info.calibIndexId > 0 &&
        context.models->GetCalibIndex(context.model, info.calibIndexId, index, paperSourceOnly) &&
        index.id == info.calibIndexId) {
        // Black ink matters only for models without HasBkInkChange; for the others a calibration
        // made with either ink passes.
        if (!context.models->HasBkInkChange(context.model) && index.blackInk != context.currentBlackInk)
            return kEntryOtherBlackInk;
        return info.state < kCalibStateCalibrated ? kEntryNotCalibrated : kEntryUsable;
    }
    return kEntryUnknownCalibIndex;
}

// Brings the applied flag of the entry into line with the registry, which has the last word.
// Example: the file says applied 1 but the registry names another file, so the flag becomes 0 and
// dirty becomes 1. The calibration file is not written here; dirty leaves that to
// WriteBackModified.
void UpdateAppliedState(const ManageContext& context, LIST_DATA& entry) {
    CALIB_INFO& info = entry.info;
    const int32_t registered = ReadApplyRegistry(entry, info.calibIndexId);
    const int32_t target = context.models->GetApplyCalibIndex(context.model, info.calibIndexId);

    if (info.state >= kCalibStateCalibrated) {
        if (registered == kApplyOtherFile) {
            if (info.applied == 1) {
                info.applied = 0;
                entry.dirty = 1;
            }
            return;
        }
        // When flag and registry agree, nothing is written, and the registration under the target
        // id is left as it is. Past this line the registry value itself becomes the new flag.
        if (registered == info.applied) return;
        info.applied = registered;
        entry.dirty = 1;
        if (target <= 0) return;
        // The target key may have been taken over by another calibration since:
        // putting this one back there would end that one.
        if (info.applied == 1) {
            if (ReadApplyRegistry(entry, target) != kApplyOtherFile) WriteApplyRegistryAs(entry, target, 1);
        } else {
            ReleaseTarget(entry, target);
        }
        return;
    }

    // A calibration that is not calibrated (any more) cannot be in force.
    if (info.applied == 1) {
        info.applied = 0;
        entry.dirty = 1;
    }
    // The registration is rewritten only while it names this file; one that belongs to another
    // calibration stays untouched.
    if (registered == kApplyThisFile) {
        WriteApplyRegistry(entry);
        ReleaseTarget(entry, target);
    }
}

bool IsCalibFileComplete(const char* path) {
    const uint64_t size = FileSizeOf(path);
    uint8_t head[kCalibHeadSize];
    // The order of the conditions matters: head has no defined content until ReadCalibHeader
    // succeeds, so the completeness test must stay behind it.
    return size >= kMinCalibFileSize && ReadCalibHeader(path, head) == kCalibFileOk &&
           IsCompleteCalibFile(head, size);
}

// On kFalse the entry may already hold decoded information, so callers must drop it; path is
// filled only on success. The damaged flag can be true even when the entry is then refused by
// CheckEntry, so it means something only together with kTrue.
Bool16 LoadEntryFromFile(const ManageContext& context, const std::string& path, LIST_DATA& entry,
                         bool* damaged) {
    if (damaged != nullptr) *damaged = false;
    const uint64_t size = FileSizeOf(path);
    // The upper limit guards the narrowing to uint32_t in the upgrade call below.
    if (size < kMinCalibFileSize || size > UINT32_MAX) return kFalse;
    uint8_t head[kCalibHeadSize];
    if (ReadCalibHeader(path.c_str(), head) != kCalibFileOk) return kFalse;
    // Judged on the file as it lies, before an older layout is brought up to date.
    const bool complete = IsCompleteCalibFile(head, size);
    if (UpgradeCalibrationFile(path.c_str(), static_cast<uint32_t>(size), head) != kCalibFileOk)
        return kFalse;
    // The information block follows the header directly. It is decoded after the upgrade, which is
    // given head as well, so the entry reflects what the upgrade left there.
    entry.info = DecodeCalibInfo(head + kCalibHeaderSize);
    if (entry.info.state >= kCalibStateCalibrated && !complete) {
        // A "calibrated" file without all its tables (cut short by a full disk or a
        // broken copy) is listed as ready to measure again: that can never be
        // applied, and measuring again writes the file whole. Its bytes stay as
        // they are.
        entry.info.state = kCalibStateDry;
        entry.info.extendedState = 0;
        if (damaged != nullptr) *damaged = true;
    }
    const int32_t check = CheckEntry(context, entry, true);
    // Entries that are not calibrated yet are kept too, otherwise printed and drying ones, and
    // those set back above, would vanish from the list.
    if (check != kEntryUsable && check != kEntryNotCalibrated) return kFalse;
    // A path that does not fit with its terminating zero is refused, because a shortened one would
    // name a different file in later writes and registrations.
    if (path.size() >= sizeof entry.path) return kFalse;
    StrCpyS(entry.path, sizeof entry.path, path.c_str());
    return kTrue;
}

// Writes the entries marked dirty and goes on after a failure, so one bad file does not hold up
// the rest. Only the first failure is returned; error 0 in the result means that no write failed.
CalibWriteFailure WriteBackModified(const ManageContext& context, CalibEntries& entries) {
    CalibWriteFailure first;
    // A copy of the target lets the failure pointer be redirected for each entry while the shared
    // context stays unchanged.
    CalibFileTarget files = context.files;
    for (std::unique_ptr<LIST_DATA>& entry : entries) {
        if (entry->dirty == 0) continue;
        CalibWriteFailure failure;
        files.failure = &failure;
        // A failed write that left no error code is given EIO, since a result with error 0 would
        // read as success.
        if (!WriteCalibrationFile(kFalse, entry.get(), nullptr, nullptr, nullptr, files) && first.error == 0)
            first = failure.error != 0 ? failure : CalibWriteFailure{entry->path, EIO};
        entry->dirty = 0;
    }
    return first;
}

// Pending changes must be written before the entries are destroyed. The rows go as well, because
// their ids are positions in the vector being emptied.
void FreeEntries(const ManageContext& context, CalibEntries& entries) {
    WriteBackModified(context, entries);
    entries.clear();
    context.list->DeleteAllRows();
}

// Rebuilds the list from the printer's folder. Earlier changes are written back first, so the
// files read below already contain them. Files that fail to load are passed over silently, and a
// missing folder gives an empty list.
int32_t ReloadEntries(const ManageContext& context, CalibEntries& entries, const ReloadRequest& request) {
    FreeEntries(context, entries);
    if (request.placeholderOnly) {
        context.list->AddNewRow();
        return 0;
    }
    if (request.placeholderFirst) context.list->AddNewRow();
    const auto folder =
        PrinterDataFolder(context.files.dataFolder, context.currentDriver, context.currentSerial);
    if (folder) {
        for (const std::filesystem::path& file : CalibFilesIn(*folder)) {
            auto entry = std::make_unique<LIST_DATA>();
            // LoadEntryFromFile fills only info and path. The other fields start from zero here,
            // above all dirty, which UpdateAppliedState sets but never clears.
            std::memset(entry.get(), 0, sizeof *entry);
            bool damaged = false;
            if (!LoadEntryFromFile(context, file.string(), *entry, &damaged)) continue;
            // The filter comes before UpdateAppliedState, so entries that are not shown leave the
            // registry alone.
            if (!Keeps(request.filter, entry->info.state)) continue;
            UpdateAppliedState(context, *entry);
            entries.push_back(std::move(entry));
            // The id given to the list is the index in entries, which the commands later use to
            // find the entry again. A placeholder row is not counted in it.
            const auto id = static_cast<int32_t>(entries.size() - 1);
            context.list->InsertEntry(*entries.back(), id);
            // The state column says why the calibration is no longer offered.
            if (damaged)
                context.list->SetEntryState(id, entries.back()->info.state,
                                            context.getText ? context.getText(kTextNotCalibFile) : "");
        }
    }
    OnDryingTimer(entries, request.dryingMinutes, *context.list, request.entryDried);
    return 0;
}

// Takes ownership of the entry. The file is written first: if that fails, the result is -6, the
// entry is destroyed, and list and registry are unchanged.
int32_t AddNewEntry(const ManageContext& context, CalibEntries& entries, std::unique_ptr<LIST_DATA> entry,
                    CalibWriteFailure* failure) {
    entry->info.version = kCalibVersion;
    // Clearing the whole field keeps remains of a longer earlier serial from staying behind the
    // new one.
    std::memset(entry->info.serial, 0, sizeof entry->info.serial);
    StrCpyS(entry->info.serial, sizeof entry->info.serial, context.currentSerial.c_str());
    entry->info.state = kCalibStatePrinted;
    CalibFileTarget files = context.files;
    files.failure = failure;
    if (!WriteCalibrationFile(kTrue, entry.get(), nullptr, nullptr, nullptr, files)) return -6;
    UpdateAppliedState(context, *entry);
    entry->dirty = 0;
    entries.push_back(std::move(entry));
    const auto id = static_cast<int32_t>(entries.size() - 1);
    context.list->InsertEntry(*entries.back(), id);
    context.list->SelectEntry(id);
    return 0;
}

}  // namespace workflow
