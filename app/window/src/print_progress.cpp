/*
 * Shows printing progress in a CExecuteDlg box that exists from Start to Finish; outside that time
 * SetMessage and EnableCancel do nothing and PumpMessages returns false.
 */
#include "app/window/print_progress.h"

#include <QCoreApplication>

#include "app/core/calib_app.h"
#include "app/panels/execute_dlg.h"

CExecutePrintProgress::CExecutePrintProgress(CCalibApp& app, QWidget* owner) : app_(app), owner_(owner) {}

// Removes the box even if the work ended early without Finish; after a normal Finish this call
// finds no box and returns.
CExecutePrintProgress::~CExecutePrintProgress() {
    Finish();
}

void CExecutePrintProgress::Start(int32_t textId, bool cancelAllowed) {
    box_ = std::make_unique<CExecuteDlg>(app_, owner_);
    box_->Start(QString::fromStdString(app_.GetText(textId)), cancelAllowed ? kTrue : kFalse, owner_);
}

void CExecutePrintProgress::SetMessage(int32_t textId) {
    if (box_) box_->SetMessage(QString::fromStdString(app_.GetText(textId)));
}

void CExecutePrintProgress::EnableCancel(bool enable) {
    if (box_) box_->EnableCancel(enable ? kTrue : kFalse);
}

bool CExecutePrintProgress::PumpMessages() {
    return box_ && box_->PumpMessages() != 0;
}

void CExecutePrintProgress::DispatchPendingMessages() {
    QCoreApplication::processEvents();
}

void CExecutePrintProgress::Finish() {
    if (!box_) return;
    box_->Finish();
    box_.reset();
}
