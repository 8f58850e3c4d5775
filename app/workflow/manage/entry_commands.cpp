// Editing the comment of the selected entry and deleting it.

#include <cstring>

#include "common/strings.h"
#include "workflow/apply/apply_registry.h"
#include "workflow/calibfile/calib_comment.h"
#include "workflow/host/list_panel.h"
#include "workflow/host/workflow_ui.h"
#include "workflow/manage/manage_commands.h"

namespace workflow {
namespace {

// A row id is an index into entries. Negative ids and ids past the end give nullptr, so callers
// need only one test. The entry stays owned by the vector, and the pointer is void once it is
// erased.
LIST_DATA* EntryAt(CalibEntries& entries, int32_t id) {
    return id >= 0 && static_cast<size_t>(id) < entries.size() ? entries[static_cast<size_t>(id)].get()
                                                               : nullptr;
}

}  // namespace

void OnEditComment(const ManageContext& context, CalibEntries& entries, int32_t selected) {
    LIST_DATA* entry = EntryAt(entries, selected);
    if (entry == nullptr) return;
    // The length is bounded by the field size, since a comment that fills the field need not end
    // in a zero.
    const std::optional<std::string> comment = context.ui->EditEntryComment(
        std::string(entry->info.comment, strnlen(entry->info.comment, sizeof entry->info.comment)));
    // No value means that nothing is to change, whereas an empty string is a real answer and
    // replaces the old comment.
    if (!comment) return;
    StoreComment(entry->info, *comment);
    // The file itself is written later, when WriteBackModified meets the mark. The list gets the
    // text from the entry's field, so it shows what was actually stored.
    entry->dirty = 1;
    context.list->SetEntryComment(selected, entry->info.comment);
    context.list->ShowEntryInfo(entry);
}

// Every early return leaves the marks in selection as they were; they are read again only after
// the entry is really gone.
int16_t OnDeleteEntry(const ManageContext& context, CalibEntries& entries, int32_t selected,
                      SelectionMarks& selection) {
    LIST_DATA* entry = EntryAt(entries, selected);
    if (entry == nullptr || !context.ui->Ask(kAskDeleteEntry)) return selection.state;

    // The registration under the apply-target id goes first, and only while it
    // still names this entry's file.
    const int32_t target = context.models->GetApplyCalibIndex(context.model, entry->info.calibIndexId);
    bool targetRemoved = false;
    if (target > 0 && entry->info.applied != 0) {
        // This has to be asked before the removal, because afterwards the registry can no longer
        // tell. It decides whether a failed deletion puts the registration back.
        targetRemoved = ReadApplyRegistry(*entry, target) == kApplyThisFile;
        if (!RemoveApplyRegistration(*entry, target)) {
            context.ui->ShowError(kTextRegistryFailed);
            return selection.state;
        }
    }
    if (!DeleteCalibration(*entry, *context.ui)) {
        if (targetRemoved) WriteApplyRegistryAs(*entry, target, 1);
        return selection.state;
    }
    // From here the entry pointer is void, and the entries behind it move down by one: after
    // deleting id 3, the former 4 is 3. The row must be deleted too, so that ids and positions
    // keep matching.
    entries.erase(entries.begin() + selected);
    context.list->DeleteSelectedEntry();
    context.list->GetSelectedMarks(selection.state, selection.applied);
    return selection.state;
}

}  // namespace workflow
