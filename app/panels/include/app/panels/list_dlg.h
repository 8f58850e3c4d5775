#pragma once
// The list of the current printer's calibrations. Each row carries its entry id
// (the entry's index in the main window's array; -1 the placeholder row of an
// entry not made yet) and shows media, print mode, applied mark, state and
// comment. The main window fills it and hears of every selection change.

#include <cstdint>
#include <string>

#include "app/panels/custom_dialog.h"
#include "common/calib_file.h"

class CCalibApp;
class CCalibListCtrl;
class QLabel;

namespace workflow {
struct ENV_SET;
}

class CListDlg : public CCustomDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 141;
    static constexpr int kListId = 1017;
    static constexpr int kTitleId = 1199;
    static constexpr int kPlaceholderText = 9;
    // Column 0's default width is the list's client width less this.
    static constexpr int kOtherColumnsWidth = 360;

    CListDlg(CCalibApp& app, workflow::ENV_SET& environment, QWidget* parent);

    void InsertEntry(const LIST_DATA& entry, int32_t entryId);
    void AddNewRow();
    void RemoveNewRow();
    void SelectEntry(int32_t entryId);
    int32_t GetItemEntry(int row) const;
    int32_t GetSelectedEntry() const;
    void GetSelectedMarks(int16_t* state, int32_t* applied) const;
    void SetAppliedMark(int32_t entryId, int32_t applied);
    void SetEntryState(int32_t entryId, int16_t state, const std::string& text);
    void SetEntryComment(int32_t entryId, const std::string& text);
    void DeleteSelectedEntry();
    void DeleteAllEntries();
    void SetWizardView(int16_t mode, int16_t existing, int32_t entryId);
    void SetManualView(int16_t* hasResultInOut, int32_t selection);
    void SetManageView(int16_t* hasResultOut, int32_t selection);
    void SetFirstStep();
    void SetStep(int16_t step);
    void SetStepResult(int16_t step, int16_t state, int32_t applied);
    void SaveState();
    int16_t GetSortColumn() const { return sortColumn; }
    int16_t GetSortOrder() const { return sortOrder; }
    CCalibListCtrl* GetListCtrl() const { return list; }
    // A click on a column header.
    void OnColumnClick(int column);

    Bool16 TakeFocus(Bool16 forward) override;

    int16_t view = -1;
    int16_t hasResult = 0;
    int16_t selectedState = -2;
    int16_t sortColumn = 0;
    int16_t sortOrder = 0;

protected:
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QString StateText(const std::string& text) const;
    void Sort();
    void UpdateControls();
    int RowOf(int32_t entryId) const;
    int16_t StateImageOfRow(int row) const;
    void OnSelectionChanged();
    void OnClicked();
    int16_t FindEntryByState(int16_t minimum) const;

    CCalibApp& app_;
    workflow::ENV_SET& environment_;
    CCalibListCtrl* list;
    QLabel* title;
    // The entry id of the selection as last reported, to tell a loss from a gain.
    int32_t reportedSelection_ = -2;
    // Set while the rows are sorted: their moves are no choice of the operator's.
    bool sorting_ = false;
};
