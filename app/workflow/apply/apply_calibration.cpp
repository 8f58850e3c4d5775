// Applying and releasing the selected calibration.

#include "models/model_table.h"
#include "workflow/apply/apply_registry.h"
#include "workflow/host/list_panel.h"
#include "workflow/host/workflow_ui.h"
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
    const int32_t target = context.models->GetApplyCalibIndex(context.model, entry.info.calibIndexId);

    if (target > 0 && !WriteApplyRegistryAs(entry, target, 1)) {
        context.ui->ShowError(kTextRegistryFailed);
        return kFalse;
    }
    entry.info.applied = 1;
    bool ok = WriteApplyRegistry(entry);
    if (!ok) {
        context.ui->ShowError(kTextRegistryFailed);
    } else if (!RewriteInfoBlock(context, entry)) {
        context.ui->ShowError(kTextFileWriteFailed);
        ok = false;
    }
    if (!ok) {
        if (target > 0) WriteApplyRegistryAs(entry, target, 0);
        entry.info.applied = 0;
        WriteApplyRegistry(entry);
        return kFalse;
    }

    entry.dirty = 0;
    // One calibration in force per calibration index: the registry already names
    // this one, so the others only lose their flag.
    for (size_t id = 0; id < entries.size(); ++id) {
        LIST_DATA& other = *entries[id];
        if (&other == &entry || other.info.calibIndexId != entry.info.calibIndexId || other.info.applied == 0)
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
    const bool ownsTarget = target > 0 && ReadApplyRegistry(entry, target) == kApplyThisFile;
    if (ownsTarget && !WriteApplyRegistryAs(entry, target, 0)) {
        context.ui->ShowError(kTextRegistryFailed);
        return kFalse;
    }
    entry.info.applied = 0;
    const bool registered = WriteApplyRegistry(entry);
    if (registered && RewriteInfoBlock(context, entry)) {
        entry.dirty = 0;
        return kTrue;
    }
    context.ui->ShowError(registered ? kTextFileWriteFailed : kTextRegistryFailed);
    if (ownsTarget) WriteApplyRegistryAs(entry, target, 1);
    entry.info.applied = 1;
    WriteApplyRegistry(entry);
    return kFalse;
}

}  // namespace workflow
