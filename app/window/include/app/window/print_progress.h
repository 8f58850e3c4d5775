/*
 * Adapts a CExecuteDlg to the workflow::PrintProgress interface, through which print code can
 * drive it.
 */
#pragma once
// The print road's progress box: the program's progress dialog with Cancel.

#include <memory>

#include "workflow/print/print_road.h"

class CCalibApp;
class CExecuteDlg;
class QWidget;

class CExecutePrintProgress : public workflow::PrintProgress {
public:
    CExecutePrintProgress(CCalibApp& app, QWidget* owner);
    // Must be defined where CExecuteDlg is complete, since box_ deletes it.
    ~CExecutePrintProgress() override;

    void Start(int32_t textId, bool cancelAllowed) override;
    void SetMessage(int32_t textId) override;
    void EnableCancel(bool enable) override;
    bool PumpMessages() override;
    void DispatchPendingMessages() override;
    void Finish() override;

private:
    // Held by reference, so the application must outlive this object.
    CCalibApp& app_;
    QWidget* owner_;
    std::unique_ptr<CExecuteDlg> box_;
};
