// The apply and toggle commands of the manual and management views.

#include "workflow/apply/apply_registry.h"
#include "workflow/host/list_panel.h"
#include "workflow/host/workflow_ui.h"
#include "workflow/manage/manage_commands.h"

namespace workflow {
namespace {

// The entry id doubles as the index into entries. A negative id or one past the end gives null, so
// callers must test the result; the entry stays owned by entries.
LIST_DATA* SelectedEntry(const ManageContext& context, CalibEntries& entries) {
    const int32_t id = context.list->GetSelectedEntry();
    return id >= 0 && static_cast<size_t>(id) < entries.size() ? entries[static_cast<size_t>(id)].get()
                                                               : nullptr;
}

// Results of 0 and below refuse, and so does a context whose callback was not set.
bool PrinterConfirmed(const ManageContext& context) {
    return context.checkPrinterSerial && context.checkPrinterSerial() >= 1;
}

}  // namespace

// Returns kFalse with the marks and list untouched when the printer is not confirmed, no entry is
// selected or applying fails.
Bool16 OnApplyEntry(const ManageContext& context, CalibEntries& entries, SelectionMarks& selection) {
    if (!PrinterConfirmed(context)) return kFalse;
    LIST_DATA* entry = SelectedEntry(context, entries);
    const int32_t id = context.list->GetSelectedEntry();
    if (entry == nullptr || !ApplyCalibration(context, entries, id)) return kFalse;
    selection.applied = 1;
    context.list->SetAppliedMark(id, 1);
    context.list->ShowSelectionResult(selection.state, selection.applied);
    context.list->ShowEntryInfo(entry);
    context.ui->RunApplyDialog(entry->info.calibIndexId, 0);
    return kTrue;
}

// Returns the selection's state, not success: a refused or failed toggle gives back the state it
// already had.
int16_t OnToggleApply(const ManageContext& context, CalibEntries& entries, SelectionMarks& selection) {
    LIST_DATA* entry = SelectedEntry(context, entries);
    if (!PrinterConfirmed(context)) {
        // Without a confirmed printer, the marks are reset to -1 and 0 if nothing is selected; a
        // selected entry keeps its marks.
        if (entry == nullptr) {
            selection.state = -1;
            selection.applied = 0;
        }
        return selection.state;
    }
    if (entry == nullptr) return selection.state;
    const int32_t id = context.list->GetSelectedEntry();
    const bool applied = entry->info.applied == 1;
    if (!(applied ? ReleaseEntry(context, *entry) : ApplyCalibration(context, entries, id)))
        return selection.state;
    // Both marks are read back from the entry, so the list shows what the apply or release left
    // there.
    selection.state = entry->info.state;
    selection.applied = entry->info.applied;
    context.list->SetAppliedMark(id, selection.applied);
    if (selection.applied == 1) context.ui->RunApplyDialog(entry->info.calibIndexId, 0);
    return selection.state;
}

}  // namespace workflow
