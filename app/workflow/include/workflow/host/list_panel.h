#pragma once
// What the workflow needs of the list panel and the panels that show the selected
// entry. The main window implements it over its panels; tests use a recording
// double. Entry ids are indexes into the main window's entry array; -1 is the
// placeholder row of a new calibration, -2 no selection.

#include <cstdint>
#include <string>

struct LIST_DATA;

namespace workflow {

inline constexpr int32_t kNoEntry = -2;
inline constexpr int32_t kPlaceholderEntry = -1;

class ListPanel {
public:
    virtual ~ListPanel() = default;

    virtual void AddNewRow() = 0;
    virtual void InsertEntry(const LIST_DATA& entry, int32_t entryId) = 0;
    // Deletes every row.
    virtual void DeleteAllRows() = 0;
    // Deletes the selected row, lowers the ids of the later rows by one and selects
    // the next row.
    virtual void DeleteSelectedEntry() = 0;
    virtual void SelectEntry(int32_t entryId) = 0;
    virtual int32_t GetSelectedEntry() const = 0;
    // State and applied flag of the selected row (-2 and 0 when none).
    virtual void GetSelectedMarks(int16_t& state, int32_t& applied) const = 0;
    // The state column: the state's picture, or the text (the drying countdown).
    virtual void SetEntryState(int32_t entryId, int16_t state, const std::string& text) = 0;
    virtual void SetEntryComment(int32_t entryId, const std::string& comment) = 0;
    virtual void SetAppliedMark(int32_t entryId, int32_t applied) = 0;

    // The information panel's view of the selected entry (null clears it).
    virtual void ShowEntryInfo(const LIST_DATA* entry) = 0;
    // The settings panel's marks of the selected entry's result.
    virtual void ShowSelectionResult(int16_t state, int32_t applied) = 0;
};

}  // namespace workflow
