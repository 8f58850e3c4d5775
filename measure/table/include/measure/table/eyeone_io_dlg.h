#pragma once
// The scanning table's two waiting dialogs: the registration, in which the
// operator moves the table's arm over three corner patches of the chart and
// presses the instrument's button at each, and the scan, which reads the chart row
// by row.

#include "measure/core/ui/worker_dialog.h"
#include "measure/table/table_sdk.h"

inline constexpr int kTableRegistrationTemplate = 28001;
inline constexpr int kTableScanTemplate = 28000;

class ExecuteDialog : public WorkerDialog {
public:
    ExecuteDialog(TABLE_SCAN_PARAM* record, QWidget* parent);

    void StorePoint(int index, float x, float y);
    // The prompt of point 1 to 3: text 101 with the number in its first integer
    // placeholder; any other conversion stays as written.
    static QString FormatPointPrompt(const std::string& text, int point);

protected:
    int Work() override;
    void SetTexts() override;

private:
    void ShowPointPrompt(int point);

    TABLE_SCAN_PARAM* record_;
};

class CEyeOneiODialog : public WorkerDialog {
public:
    // measured: patch count x (L*, a*, b*), written by the scan; the record is copied.
    CEyeOneiODialog(double* measured, const TABLE_SCAN_PARAM& record, QWidget* parent);

    // Scans every whole row into the measured buffer: 0, -1 cancelled, or -9, -10, -14.
    int ScanChart();

protected:
    int Work() override;
    void SetTexts() override;

private:
    double* measured_;
    TABLE_SCAN_PARAM record_;
};
