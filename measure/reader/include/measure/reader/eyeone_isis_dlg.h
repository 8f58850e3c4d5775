#pragma once
// The chart reader's two waiting dialogs: one until the operator has inserted the
// chart, one while the reader scans it.

#include "measure/core/ui/worker_dialog.h"
#include "measure/reader/isis_wrapper.h"

inline constexpr int kReaderWaitTemplate = 28001;
inline constexpr int kReaderScanTemplate = 28000;

class ExecuteDialog : public WorkerDialog {
public:
    // reader: null in simulation mode.
    ExecuteDialog(OXTRi1iSis* reader, QWidget* parent);

protected:
    int Work() override;  // waits for the chart
    void SetTexts() override;

private:
    OXTRi1iSis* reader_;
};

class CEyeOneiSisDialog : public WorkerDialog {
public:
    // chartScan: the geometry's patch count x (L*, a*, b*).
    CEyeOneiSisDialog(OXTRi1iSis* reader, const ChartGeometry& geometry, double* chartScan, QWidget* parent);

    // Scans the chart, one measuring pass for every two rows, and reads every patch:
    // 0, -1 cancelled, -9, -14, or -16 when the reader gives fewer patches.
    int MeasureChart();

protected:
    int Work() override;
    void SetTexts() override;

private:
    OXTRi1iSis* reader_;
    ChartGeometry geometry_;
    double* chartScan_;
};
