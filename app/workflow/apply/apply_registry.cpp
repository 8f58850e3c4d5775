// The registry contract with the printer driver.

#include "workflow/apply/apply_registry.h"

#include <unistd.h>

#include <cerrno>

#include "common/strings.h"
#include "platform/registry.h"
#include "workflow/host/workflow_ui.h"

namespace workflow {
namespace {

namespace reg = platform::registry;

// One key name: a driver name or serial number holding a separator would reach
// another printer's key.
bool IsPlainKeyName(const char* name) {
    // The name becomes one level of root\driver\serial. A driver called "A\B" would add a level
    // and land under driver "A", and an empty name, "." or ".." is refused along with both kinds
    // of slash.
    const std::string_view text(name);
    return !text.empty() && text != "." && text != ".." &&
           text.find_first_of("\\/") == std::string_view::npos;
}

// Whether the key's "CalFN" is the entry's file (letter case aside).
bool NamesFile(const reg::Key& key, const LIST_DATA& entry) {
    // A value that cannot be read, or is too long for a path field, counts as another file's, so
    // the caller leaves the key alone.
    std::string fileName;
    return key.QueryString("CalFN", fileName) == reg::kSuccess && fileName.size() < kMaxPath &&
           StrICmp(fileName.c_str(), entry.path) == 0;
}

}  // namespace

// Returns an empty string when the driver name or serial cannot be a key name. Callers must test
// for that before they open anything.
std::string ApplyPrinterKey(const CALIB_INFO& info) {
    if (!IsPlainKeyName(info.driverName) || !IsPlainKeyName(info.serial)) return {};
    return std::string(kApplyRegistryRoot) + "\\" + info.driverName + "\\" + info.serial;
}

// The index is padded to six digits, so 102 gives a key ending in "\000102". An empty result is
// passed on from ApplyPrinterKey.
std::string ApplyKey(const CALIB_INFO& info, int32_t calibIndexId) {
    const std::string printer = ApplyPrinterKey(info);
    if (printer.empty()) return {};
    char id[16];
    SPrintfS(id, sizeof id, "%06d", calibIndexId);
    return printer + "\\" + id;
}

// Applying creates the key if need be, while releasing only changes a key that exists and names
// this entry's file. A release therefore never creates a key, and finding nothing to release
// counts as success.
Bool16 WriteApplyRegistry(const LIST_DATA& entry) {
    const std::string path = ApplyKey(entry.info, entry.info.calibIndexId);
    if (path.empty()) return kFalse;
    reg::Key key;
    if (entry.info.applied == 1) {
        if (reg::CreateKey(reg::Root::LocalMachine, path, reg::Access::ReadWrite, key) != reg::kSuccess)
            return kFalse;
    } else {
        const int32_t opened = reg::OpenKey(reg::Root::LocalMachine, path, reg::Access::ReadWrite, key);
        if (opened == reg::kNotFound) return kTrue;  // nothing registered
        if (opened != reg::kSuccess) return kFalse;
        // Another calibration may hold the key now (an apply-target id is shared, or
        // another entry was applied since): releasing this entry must not end it.
        if (!NamesFile(key, entry)) return kTrue;
    }
    // The two values are written one after the other, so a failure on "CalFN" leaves the new flag
    // beside the old name. ApplyCalibration saves the registration beforehand and puts it back in
    // that case.
    if (key.SetDword("Flag", static_cast<uint32_t>(entry.info.applied)) != reg::kSuccess) return kFalse;
    if (entry.info.applied == 0) return kTrue;  // "CalFN" stays as it was
    return key.SetString("CalFN", entry.path) == reg::kSuccess ? kTrue : kFalse;
}

// Tells three cases apart: nothing in force under the key, this entry's file in force (the stored
// flag is returned), or another file in force.
int32_t ReadApplyRegistry(const LIST_DATA& entry, int32_t calibIndexId) {
    const std::string path = ApplyKey(entry.info, calibIndexId);
    if (path.empty()) return kApplyNone;
    reg::Key key;
    if (reg::OpenKey(reg::Root::LocalMachine, path, reg::Access::Read, key) != reg::kSuccess)
        return kApplyNone;
    uint32_t flag = 0;
    // A release leaves "CalFN" in place, so the name alone proves nothing; with "Flag" 0 the key
    // counts as unregistered even if it still names this file.
    if (key.QueryDword("Flag", flag) != reg::kSuccess || flag == 0) return kApplyNone;
    std::string fileName;
    if (key.QueryString("CalFN", fileName) != reg::kSuccess || fileName.size() >= kMaxPath) return kApplyNone;
    return StrICmp(fileName.c_str(), entry.path) == 0 ? static_cast<int32_t>(flag) : kApplyOtherFile;
}

// Index and flag are changed in a copy, so the same file can be registered under an apply-target
// index while the entry keeps its own.
Bool16 WriteApplyRegistryAs(const LIST_DATA& entry, int32_t calibIndexId, int32_t applied) {
    LIST_DATA copy = entry;
    copy.info.calibIndexId = calibIndexId;
    copy.info.applied = applied;
    return WriteApplyRegistry(copy);
}

// Key, flag and file name are recorded separately, so that RestoreRegistration can also bring back
// a key that had only one of the values. From the entry only the driver name and serial are used.
SavedRegistration SaveRegistration(const LIST_DATA& entry, int32_t calibIndexId) {
    SavedRegistration saved;
    saved.calibIndexId = calibIndexId;
    reg::Key key;
    const std::string path = ApplyKey(entry.info, calibIndexId);
    if (path.empty() || reg::OpenKey(reg::Root::LocalMachine, path, reg::Access::Read, key) != reg::kSuccess)
        return saved;
    saved.keyExisted = true;
    uint32_t flag = 0;
    if (key.QueryDword("Flag", flag) == reg::kSuccess) saved.flag = flag;
    std::string file;
    if (key.QueryString("CalFN", file) == reg::kSuccess) saved.file = std::move(file);
    return saved;
}

Bool16 RestoreRegistration(const LIST_DATA& entry, const SavedRegistration& saved) {
    const std::string path = ApplyKey(entry.info, saved.calibIndexId);
    if (path.empty()) return kTrue;  // such a key is never written
    // A key that was not there at the time of saving is removed whole; if it is already gone, the
    // old state is reached just the same.
    if (!saved.keyExisted) {
        const int32_t deleted = reg::DeleteKey(reg::Root::LocalMachine, path);
        return deleted == reg::kSuccess || deleted == reg::kNotFound ? kTrue : kFalse;
    }
    reg::Key key;
    if (reg::CreateKey(reg::Root::LocalMachine, path, reg::Access::ReadWrite, key) != reg::kSuccess)
        return kFalse;
    // Deleting a value that does not exist reports kNotFound, which is the wanted end state.
    const auto restored = [](int32_t result) { return result == reg::kSuccess || result == reg::kNotFound; };
    const bool flag = restored(saved.flag ? key.SetDword("Flag", *saved.flag) : key.DeleteValue("Flag"));
    // Both values are attempted before the results are combined, so a failure on the flag does not
    // keep the file name from being restored.
    const bool file = restored(saved.file ? key.SetString("CalFN", *saved.file) : key.DeleteValue("CalFN"));
    return flag && file ? kTrue : kFalse;
}

Bool16 RemoveApplyRegistration(const LIST_DATA& entry, int32_t calibIndexId) {
    // Another calibration may have taken the key over since (an apply-target id is
    // shared by several calibration indexes): its registration is not ours to remove.
    if (ReadApplyRegistry(entry, calibIndexId) != kApplyThisFile) return kTrue;
    reg::Key printer;
    // The check above passes only if the full key could be built, so the printer key is not empty
    // here.
    const int32_t opened =
        reg::OpenKey(reg::Root::LocalMachine, ApplyPrinterKey(entry.info), reg::Access::ReadWrite, printer);
    if (opened == reg::kNotFound) return kTrue;
    if (opened != reg::kSuccess) return kFalse;
    char id[16];
    SPrintfS(id, sizeof id, "%06d", calibIndexId);
    const int32_t deleted = printer.DeleteSubKey(id);
    return deleted == reg::kSuccess || deleted == reg::kNotFound ? kTrue : kFalse;
}

// The file goes first, and if it cannot be deleted its registration stays. A file already missing
// is no error, so a second try after a registry failure gets past this step to the registration.
Bool16 DeleteCalibration(const LIST_DATA& entry, WorkflowUi& ui) {
    if (entry.path[0] != '\0' && ::unlink(entry.path) != 0 && errno != ENOENT && errno != ENOTDIR) {
        ui.ShowError(kTextFileNotDeleted);
        return kFalse;
    }
    if (entry.info.applied == 0) return kTrue;
    if (!RemoveApplyRegistration(entry, entry.info.calibIndexId)) {
        ui.ShowError(kTextRegistryFailed);
        return kFalse;
    }
    return kTrue;
}

}  // namespace workflow
