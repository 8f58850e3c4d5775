// Applying and releasing the selected calibration.

#include <optional>

#include "models/model_table.h"
#include "workflow/apply/apply_registry.h"
#include "workflow/host/list_panel.h"
#include "workflow/host/workflow_ui.h"
#include "workflow/manage/calib_list.h"
#include "workflow/manage/manage_context.h"

namespace workflow {
namespace {

Bool16 RewriteInfoBlock(const ManageContext& context, LIST_DATA& entry) {
    return WriteCalibrationFile(kFalse, &entry, nullptr, nullptr, nullptr, context.files);
}

}  // namespace

Bool16 ApplyCalibration(const ManageContext& context, CalibEntries& entries, int32_t selected) {
    if (selected < 0 || static_cast<size_t>(selected) >= entries.size()) return kFalse;
    LIST_DATA& entry = *entries[static_cast<size_t>(selected)];
    // The driver reads the tables where the file's header says: a calibration that
    // is not (or no longer) whole is never put in force.
    if (entry.info.state < kCalibStateCalibrated || !IsCalibFileComplete(entry.path)) {
        context.ui->ShowError(kTextNotCalibFile);
        return kFalse;
    }
    const int32_t target = context.models->GetApplyCalibIndex(context.model, entry.info.calibIndexId);
    const SavedRegistration ownBefore = SaveRegistration(entry, entry.info.calibIndexId);
    const std::optional<SavedRegistration> targetBefore =
        target > 0 ? std::optional(SaveRegistration(entry, target)) : std::nullopt;
    const int32_t appliedBefore = entry.info.applied;

    bool ok = !targetBefore || WriteApplyRegistryAs(entry, target, 1);
    if (ok) {
        entry.info.applied = 1;
        ok = WriteApplyRegistry(entry);
    }
    if (!ok) {
        context.ui->ShowError(kTextRegistryFailed);
    } else if (!RewriteInfoBlock(context, entry)) {
        context.ui->ShowError(kTextFileWriteFailed);
        ok = false;
    }
    if (!ok) {
        // Whatever was in force before stays in force.
        RestoreRegistration(entry, ownBefore);
        if (targetBefore) RestoreRegistration(entry, *targetBefore);
        entry.info.applied = appliedBefore;
        return kFalse;
    }

    entry.dirty = 0;
    // One calibration in force per calibration index: the registry now names this
    // one under its own id and its apply-target id, so the entries of those
    // indexes only lose their flag.
    for (size_t id = 0; id < entries.size(); ++id) {
        LIST_DATA& other = *entries[id];
        const int32_t otherIndex = other.info.calibIndexId;
        if (&other == &entry || other.info.applied == 0 ||
            (otherIndex != entry.info.calibIndexId && (target <= 0 || otherIndex != target)))
            continue;
        other.info.applied = 0;
        RewriteInfoBlock(context, other);  // the registry is what counts
        other.dirty = 0;
        context.list->SetAppliedMark(static_cast<int32_t>(id), 0);
    }
    return kTrue;
}

Bool16 ReleaseEntry(const ManageContext& context, LIST_DATA& entry) {
    const int32_t target = context.models->GetApplyCalibIndex(context.model, entry.info.calibIndexId);
    const SavedRegistration ownBefore = SaveRegistration(entry, entry.info.calibIndexId);
    const std::optional<SavedRegistration> targetBefore =
        target > 0 ? std::optional(SaveRegistration(entry, target)) : std::nullopt;
    const int32_t appliedBefore = entry.info.applied;

    // Each write of "Flag" 0 leaves a key that names another file alone.
    if (targetBefore && !WriteApplyRegistryAs(entry, target, 0)) {
        context.ui->ShowError(kTextRegistryFailed);
        RestoreRegistration(entry, *targetBefore);
        return kFalse;
    }
    entry.info.applied = 0;
    const bool registered = WriteApplyRegistry(entry);
    if (registered && RewriteInfoBlock(context, entry)) {
        entry.dirty = 0;
        return kTrue;
    }
    context.ui->ShowError(registered ? kTextFileWriteFailed : kTextRegistryFailed);
    RestoreRegistration(entry, ownBefore);
    if (targetBefore) RestoreRegistration(entry, *targetBefore);
    entry.info.applied = appliedBefore;
    return kFalse;
}

}  // namespace workflow
