/*
 * Shows the calibration entries as a five-column list and reports the selected one with
 * WM_LIST_SELECT. Each row's data holds the entry's id, or -1 for the placeholder row; ids follow
 * positions in the main window's array, so they shift when an entry is deleted. selectedState
 * caches the state picture of the selected row, with -2 for no selection and -1 for the
 * placeholder. The methods that switch the view end in UpdateControls, which enables the list only
 * in step 0 and in views 9 and 10.
 */
#include "app/panels/list_dlg.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>

#include "app/core/calib_app.h"
#include "app/panels/calib_list_ctrl.h"
#include "app/panels/panel_messages.h"
#include "app/panels/popup_layout.h"
#include "workflow/state/env_set.h"

namespace {

constexpr int kColumnCount = 5;
constexpr int kMinutesText = 69;
constexpr int kHeaderTexts[kColumnCount] = {5, 6, 7, 8, 71};
constexpr int kFormats[kColumnCount] = {CCalibListCtrl::kFormatLeft, CCalibListCtrl::kFormatLeft,
                                        CCalibListCtrl::kFormatCenter, CCalibListCtrl::kFormatCenter,
                                        CCalibListCtrl::kFormatLeft};
// The state column has room for the longest drying countdown beside its picture
// ("120 min"); the comment column, whose texts are cut with "..." anyway, gives it.
constexpr int kDefaultWidths[kColumnCount] = {0, 115, 80, 95, 70};
constexpr int kAppliedImage = 1;

bool IsWizardStepOrView(int16_t view) {
    return view == 0 || view == 9 || view == 10;
}

}  // namespace

CListDlg::CListDlg(CCalibApp& app, workflow::ENV_SET& environment, QWidget* parent)
    : CCustomDialog(kTemplateId, parent, kFocusList), app_(app), environment_(environment) {
    auto* bar = popup::MakeControl<QLabel>(this, 1198, popup::Rect(7, 4, 548, 22));
    bar->setAutoFillBackground(true);
    bar->setStyleSheet("background-color: rgb(164, 167, 166);");
    title = popup::MakeControl<QLabel>(this, kTitleId, popup::Rect(12, 4, 543, 22));
    title->setStyleSheet("color: white;");
    list = popup::MakeControl<CCalibListCtrl>(this, kListId, popup::Rect(7, 27, 548, 373));
    popup::ApplyBaseFont(app, this);
    popup::SetTextsAndFonts(app, this, {{kTitleId, 4}});
    popup::UseAppBackground(app, this);

    list->SetupImageLists();
    // A first width above zero marks the stored widths as usable; otherwise column 0 takes what
    // kOtherColumnsWidth leaves of the list's width.
    const bool saved = environment_.columnWidths[0] > 0;
    for (int column = 0; column < kColumnCount; ++column) {
        int width = kDefaultWidths[column];
        if (column == 0) width = list->viewport()->width() - kOtherColumnsWidth;
        if (saved) width = environment_.columnWidths[column];
        list->InsertColumn(column, popup::Text(app, kHeaderTexts[column]), kFormats[column], width);
    }
    sortOrder = environment_.sortOrder;
    sortColumn = environment_.sortColumn;
    if (sortColumn < 0 || sortColumn >= kColumnCount) sortColumn = 0;
    list->SetSortMark(sortColumn, sortOrder);

    list->header()->setSectionsClickable(true);
    connect(list->header(), &QHeaderView::sectionClicked, this, &CListDlg::OnColumnClick);
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CListDlg::OnSelectionChanged);
    connect(list, &QAbstractItemView::clicked, this, &CListDlg::OnClicked);
    CollectTabList();
}

int CListDlg::RowOf(int32_t entryId) const {
    return list->FindRowByData(entryId);
}

// Gives -2 for no row, which keeps that case apart from the -1 used for the placeholder.
int16_t CListDlg::StateImageOfRow(int row) const {
    return row < 0 ? -2 : static_cast<int16_t>(list->CellImage(row, 3));
}

void CListDlg::Sort() {
    // The sort takes every row out and puts it back, the selected one selected again:
    // the selection has not changed, and a report of it would undo what the window
    // decided for it (such as Next kept disabled while a chart dries).
    sorting_ = true;
    list->SortItems(CompareListItems, 0);
    sorting_ = false;
    // The selection is reported only if the sort left another entry selected than the one last
    // sent, or none where one had been sent.
    if (const int row = list->GetSelectedRow(); row >= 0 ? list->RowData(row) != reportedSelection_
                                                          : reportedSelection_ != -2)
        OnSelectionChanged();
}

void CListDlg::InsertEntry(const LIST_DATA& entry, int32_t entryId) {
    models::CALIB_INDEX index{};
    app_.GetCalibIndex(app_.currentModel, entry.info.calibIndexId, index, kTrue);
    std::string media;
    std::string mode;
    app_.GetMediaName(media, app_.currentModel, index.mediaId);
    app_.GetModeName(mode, app_.currentModel, index.mediaId, index.horizontalResolution,
                     index.verticalResolution, index.modeValue3);
    const int16_t applied = entry.info.applied != 0 ? static_cast<int16_t>(entry.info.applied) : -1;
    // entryId is passed twice, as the row position and as the row's data; Sort then moves the row
    // to its place.
    list->InsertRow(entryId, QString::fromStdString(media), QString::fromStdString(mode), applied,
                    entry.info.state, QString::fromUtf8(entry.info.comment), entryId);
    Sort();
}

void CListDlg::AddNewRow() {
    const int count = list->GetItemCount();
    // Only the last row is checked, so a second call adds nothing. RemoveNewRow relies on the same
    // rule: the sort must leave the placeholder at the end.
    if (count > 0 && list->RowData(count - 1) < 0) return;
    list->InsertRow(count, popup::Text(app_, kPlaceholderText), QString(), -1, -1, QString(), -1);
    list->viewport()->update();
}

void CListDlg::RemoveNewRow() {
    const int count = list->GetItemCount();
    if (count == 0 || list->RowData(count - 1) >= 0) return;
    list->DeleteRow(count - 1);
    list->viewport()->update();
}

void CListDlg::SelectEntry(int32_t entryId) {
    const int row = RowOf(entryId);
    // An unknown id leaves the selection and selectedState untouched.
    if (row < 0) return;
    list->SelectRow(row);
    list->scrollTo(list->model()->index(row, 0));
    selectedState = StateImageOfRow(row);
}

int32_t CListDlg::GetItemEntry(int row) const {
    if (list->GetItemCount() == 0) return -1;
    return static_cast<int32_t>(list->RowData(row));
}

int32_t CListDlg::GetSelectedEntry() const {
    const int row = list->GetSelectedRow();
    return row < 0 ? -2 : static_cast<int32_t>(list->RowData(row));
}

void CListDlg::GetSelectedMarks(int16_t* state, int32_t* applied) const {
    const int row = list->GetSelectedRow();
    *state = StateImageOfRow(row);
    *applied = row >= 0 && list->CellImage(row, 2) == kAppliedImage ? 1 : 0;
}

void CListDlg::SetAppliedMark(int32_t entryId, int32_t applied) {
    if (const int row = RowOf(entryId); row >= 0)
        list->SetItemImage(row, 2, applied == 1 ? kAppliedImage : -1);
    Sort();
}

// A drying countdown comes as its minutes alone ("%3d"): the column shows them with their unit.
QString CListDlg::StateText(const std::string& text) const {
    // The number test ignores surrounding spaces, but the text keeps them: " 45" gets the unit,
    // while a word or an empty text passes unchanged.
    const QString state = QString::fromStdString(text);
    bool isNumber = false;
    state.trimmed().toInt(&isNumber);
    return isNumber ? state + " " + popup::Text(app_, kMinutesText) : state;
}

void CListDlg::SetEntryState(int32_t entryId, int16_t state, const std::string& text) {
    if (const int row = RowOf(entryId); row >= 0) {
        list->SetItemImage(row, 3, state);
        list->SetItemText(row, 3, StateText(text));
    }
    // This only sets the flag; a lower state does not clear it.
    if (state > 1) hasResult = 1;
    Sort();
}

void CListDlg::SetEntryComment(int32_t entryId, const std::string& text) {
    for (int row = 0; row < list->GetItemCount(); ++row) {
        if (list->RowData(row) == entryId) list->SetItemText(row, 4, QString::fromUtf8(text.c_str()));
    }
}

void CListDlg::DeleteSelectedEntry() {
    const int row = list->GetSelectedRow();
    if (row < 0) return;
    // Read before the row goes, because the renumbering below needs it.
    const intptr_t id = list->RowData(row);
    list->DeleteRow(row);
    // The main window removes the entry from its array: the later ids move down.
    for (int r = 0; r < list->GetItemCount(); ++r) {
        // With entry 3 deleted, 4 becomes 3 and 5 becomes 4, while 0 to 2 and the placeholder's -1
        // stay.
        if (const intptr_t data = list->RowData(r); data > id) list->SetRowData(r, data - 1);
    }
    // Selects the row that moved up, or the new last one: deleting row 4, the last of five, leaves
    // four rows, so row 3 is taken.
    if (const int count = list->GetItemCount(); count > 0) list->SelectRow(std::min(row, count - 1));
    list->viewport()->update();
    selectedState = StateImageOfRow(list->GetSelectedRow());
}

void CListDlg::DeleteAllEntries() {
    list->DeleteAllItems();
    selectedState = -2;
}

void CListDlg::SetWizardView(int16_t mode, int16_t existing, int32_t entryId) {
    hasResult = mode;
    // Either flag asks for an entry that exists, so the placeholder goes and an unknown id falls
    // back to the first row. Otherwise the wizard starts on the placeholder.
    if (mode == 1 || existing == 1) {
        RemoveNewRow();
        if (list->GetItemCount() == 0) {
            selectedState = -2;
        } else {
            const int row = RowOf(entryId);
            list->SelectRow(row >= 0 ? row : 0);
            selectedState = StateImageOfRow(list->GetSelectedRow());
        }
    } else {
        AddNewRow();
        list->SelectRow(list->GetItemCount() - 1);
        selectedState = -1;
    }
    SetFirstStep();
}

// Returns a row number in the current sort order, not an entry id, or -1 if no row reaches the
// minimum.
int16_t CListDlg::FindEntryByState(int16_t minimum) const {
    for (int row = 0; row < list->GetItemCount(); ++row) {
        if (StateImageOfRow(row) >= minimum) return static_cast<int16_t>(row);
    }
    return -1;
}

// hasResultInOut is read first and overwritten at the end. With selection -1 and a flag other than
// 1, the placeholder is selected; with flag 1, the first row whose state is at least 2. Any other
// selection is looked up as an id. If no row is found, the present selection stays, or the
// placeholder is taken when there is none.
void CListDlg::SetManualView(int16_t* hasResultInOut, int32_t selection) {
    AddNewRow();
    const int placeholder = list->GetItemCount() - 1;
    bool done = false;
    if (selection == -1) {
        if (*hasResultInOut != 1) {
            list->SelectRow(placeholder);
            selectedState = -1;
            done = true;
        } else if (const int row = FindEntryByState(2); row >= 0) {
            list->SelectRow(row);
        }
    } else {
        SelectEntry(selection);
    }
    if (!done) {
        const int row = list->GetSelectedRow();
        if (row >= 0) {
            selectedState = StateImageOfRow(row);
        } else {
            list->SelectRow(placeholder);
            selectedState = -1;
        }
    }
    hasResult = selectedState >= 2 ? 1 : 0;
    *hasResultInOut = hasResult;
    view = 9;
    UpdateControls();
}

void CListDlg::SetManageView(int16_t* hasResultOut, int32_t selection) {
    RemoveNewRow();
    if (list->GetItemCount() == 0) {
        selectedState = -2;
    } else {
        // An id that is not found, or a negative value other than -1, keeps the present row; -1
        // goes to the first row, as does having nothing selected.
        int row = selection >= 0 ? RowOf(selection) : -1;
        if (row < 0 && selection != -1) row = list->GetSelectedRow();
        if (row < 0) row = 0;
        list->SelectRow(row);
        selectedState = StateImageOfRow(row);
    }
    hasResult = selectedState >= 2 ? 1 : 0;
    *hasResultOut = hasResult;
    view = 10;
    UpdateControls();
}

void CListDlg::SetFirstStep() {
    view = 0;
    UpdateControls();
}

void CListDlg::SetStep(int16_t step) {
    view = step;
    UpdateControls();
}

void CListDlg::SetStepResult(int16_t step, int16_t state, int32_t applied) {
    // The result belongs to the step being left, which view still holds, while step is the one
    // being entered. Setting view earlier would pick the wrong case.
    if (step != view) {
        const int row = list->GetSelectedRow();
        switch (view) {
            case 4:
                selectedState = state;
                break;
            case 6:
                selectedState = state;
                if (row >= 0) list->SetItemImage(row, 3, state);
                break;
            case 7:
                if (hasResult != 1 && row >= 0) list->SetItemImage(row, 2, applied == 1 ? kAppliedImage : -1);
                break;
            default:
                break;
        }
    }
    view = step;
    UpdateControls();
}

void CListDlg::SaveState() {
    environment_.sortOrder = sortOrder;
    environment_.sortColumn = sortColumn;
    for (int column = 0; column < kColumnCount; ++column)
        environment_.columnWidths[column] = static_cast<int16_t>(list->columnWidth(column));
}

void CListDlg::OnColumnClick(int column) {
    // A second click on the same column flips between 0 and 1; another column starts at 0.
    sortOrder = column == sortColumn ? static_cast<int16_t>(1 - sortOrder) : 0;
    sortColumn = static_cast<int16_t>(column);
    list->SetSortMark(sortColumn, sortOrder);
    Sort();
}

Bool16 CListDlg::TakeFocus(Bool16 /*forward*/) {
    // Refusing lets PassFocusAlongRing go on to the next panel.
    if (!list->isEnabled()) return kFalse;
    list->setFocus(Qt::TabFocusReason);
    return kTrue;
}

bool CListDlg::focusNextPrevChild(bool next) {
    // The list is the only tab stop: Tab and Shift+Tab always leave the panel.
    SendPanelMessage(this, WM_PANEL_FOCUS, kFocusList, next ? 1 : 0);
    // True tells Qt that the key has been dealt with, so it does not look for another tab stop
    // itself.
    return true;
}

void CListDlg::showEvent(QShowEvent* event) {
    CCustomDialog::showEvent(event);
    UpdateControls();
}

void CListDlg::UpdateControls() {
    const bool enabled = IsWizardStepOrView(view);
    // Read before setEnabled, because Qt takes the focus away from a widget that is disabled; the
    // message below then passes it forward.
    const bool hadFocus = list->hasFocus();
    list->setEnabled(enabled);
    list->SetEnabledColors(enabled ? kTrue : kFalse);
    list->viewport()->update();
    if (hadFocus && !enabled) SendPanelMessage(this, WM_PANEL_FOCUS, kFocusList, 1);
}

void CListDlg::OnSelectionChanged() {
    if (sorting_) return;
    const int row = list->GetSelectedRow();
    if (row < 0) {
        selectedState = -2;
        if (view == 9 || view == 10) hasResult = 0;
        if (reportedSelection_ != -2) {
            reportedSelection_ = -2;
            SendPanelMessage(this, WM_LIST_SELECT, SignedParam(-2), 0);
        }
        return;
    }
    selectedState = StateImageOfRow(row);
    if (view == 9 || view == 10) hasResult = selectedState > 1 ? 1 : 0;
    // Stored before the message goes out, so that a Sort run while it is handled does not report
    // the same entry again.
    reportedSelection_ = static_cast<int32_t>(list->RowData(row));
    SendPanelMessage(this, WM_LIST_SELECT, SignedParam(reportedSelection_), 0);
}

// Clicking the row already selected changes no selection, so this is what reports it again.
// reportedSelection_ is left alone.
void CListDlg::OnClicked() {
    if (const int row = list->GetSelectedRow(); row >= 0)
        SendPanelMessage(this, WM_LIST_SELECT, SignedParam(list->RowData(row)), 0);
}
