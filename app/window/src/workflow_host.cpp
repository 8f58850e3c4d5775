// The main window's side of the workflow: its boxes and dialogs, and the list,
// settings and information panels as the roads see them. A road may call these
// from its worker thread; each call is handed to the GUI thread.

#include <QCoreApplication>
#include <QFileDialog>

#include "app/core/calib_app.h"
#include "app/panels/apply_dlg.h"
#include "app/panels/calib_file_error.h"
#include "app/panels/comment_dlg.h"
#include "app/panels/environment_dlg.h"
#include "app/panels/execute_dlg.h"
#include "app/panels/file_name_dlg.h"
#include "app/panels/gui_thread.h"
#include "app/panels/list_dlg.h"
#include "app/panels/setting_dlg.h"
#include "app/window/calib_app_dlg.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

namespace ui = platform::ui;

namespace {

// "<text> (*.clb)|*.clb||" as a Qt name filter.
QString QtFilter(const std::string& filter) {
    // The parts come in pairs of label and pattern, and only the labels are kept, because Qt reads
    // the pattern from the label's parentheses. "Calibration files (*.clb)|*.clb||" splits into
    // two parts and yields "Calibration files (*.clb)". A label without its pattern in parentheses
    // would lose it, and a last part without a partner is dropped.
    const QStringList parts = QString::fromStdString(filter).split('|', Qt::SkipEmptyParts);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) filters << parts[i];
    return filters.join(QStringLiteral(";;"));
}

std::optional<std::string> RunFileDialog(QWidget* owner, const workflow::FileDialogRequest& request,
                                         bool save) {
    // Has to run on the GUI thread, so OpenFileDialog and SaveFileDialog call it from within
    // RunOnGuiThread.
    QFileDialog dialog(owner);
    // Qt's own dialog is made of widgets, which the object name and FitFileDialog can act on; a
    // native one would not offer them.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setObjectName(save ? QStringLiteral("saveFileDialog") : QStringLiteral("openFileDialog"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must accept a name that does not exist yet, while opening insists on an existing
    // file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QtFilter(request.filter));
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    dialog.setDirectory(ui::ExistingStartFolder(QString::fromStdString(request.startFolder)));
    if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
    ui::FitFileDialog(dialog);
    // An accepted dialog without a selected file is treated like a cancelled one, which keeps
    // front() from being called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

}  // namespace

void CCalibAppDlg::ShowError(int32_t textId) {
    // The lambdas here capture by reference, and several methods read a result right after the
    // call. Both rely on RunOnGuiThread returning only once the lambda has run.
    RunOnGuiThread(this, [&] { app_.ShowError(textId, this); });
}

void CCalibAppDlg::ShowPlugInError(int32_t code) {
    RunOnGuiThread(this, [&] { app_.ShowPlugInError(code, this); });
}

void CCalibAppDlg::ShowMeasureError(int32_t code, int32_t detailBits) {
    // The detail is a set of bits, so the cast keeps its pattern: -1 arrives as 0xFFFFFFFF.
    RunOnGuiThread(this, [&] { app_.ShowMeasureError(code, static_cast<uint32_t>(detailBits), this); });
}

void CCalibAppDlg::ShowCalculationError(int32_t code) {
    RunOnGuiThread(this, [&] { app_.ShowCalculationError(code, this); });
}

void CCalibAppDlg::ShowPrecisionError(int32_t code) {
    RunOnGuiThread(this, [&] { app_.ShowPrecisionError(code, this); });
}

void CCalibAppDlg::ShowWarning(int32_t textId) {
    RunOnGuiThread(this, [&] {
        ui::MessageBox(this, QString::fromStdString(app_.GetText(textId)), QString::fromStdString(app_.title),
                       ui::MB_OK | ui::MB_ICONWARNING);
    });
}

void CCalibAppDlg::ShowFileError(int32_t textId, const std::string& where, int error) {
    RunOnGuiThread(this, [&] { app_.ShowFileError(textId, where, error, this); });
}

void CCalibAppDlg::ShowInformation(int32_t textId) {
    RunOnGuiThread(this, [&] {
        ui::MessageBox(this, QString::fromStdString(app_.GetText(textId)), QString::fromStdString(app_.title),
                       ui::MB_OK | ui::MB_ICONINFORMATION);
    });
}

void CCalibAppDlg::ShowCalibFileError(int32_t code, const LIST_DATA& entry) {
    RunOnGuiThread(this, [&] {
        CCalibFileError box(app_, static_cast<int16_t>(code), &entry, this);
        box.exec();
    });
}

bool CCalibAppDlg::Ask(const workflow::Question& question) {
    // Only OK or Yes counts as agreement; Cancel, No and any other answer leave the result false.
    bool yes = false;
    RunOnGuiThread(this, [&] {
        unsigned flags = ui::MB_OKCANCEL | ui::MB_ICONINFORMATION;
        if (question.style == workflow::QuestionStyle::kOkCancelWarning)
            flags = ui::MB_OKCANCEL | ui::MB_ICONWARNING;
        // The second button, No, is the default here, so pressing Enter without reading does not
        // agree to the question.
        if (question.style == workflow::QuestionStyle::kYesNoWarningDefaultNo)
            flags = ui::MB_YESNO | ui::MB_ICONWARNING | ui::MB_DEFBUTTON2;
        const int answer = ui::MessageBox(this, QString::fromStdString(app_.GetText(question.textId)),
                                          QString::fromStdString(app_.title), flags);
        yes = answer == ui::IDOK || answer == ui::IDYES;
    });
    return yes;
}

void CCalibAppDlg::OpenProgress(int32_t textId) {
    RunOnGuiThread(this, [&] {
        // An earlier progress box that is still open is replaced, so at most one is held in
        // progress_; deleting a null pointer does nothing.
        delete progress_;
        progress_ = new CExecuteDlg(app_, this);
        progress_->Start(QString::fromStdString(app_.GetText(textId)), kFalse, this);
    });
}

void CCalibAppDlg::DispatchPendingMessages() {
    // Not handed to the GUI thread: Qt processes the pending events of the thread that makes the
    // call. On the GUI thread, handlers can therefore run in the middle of the caller's work.
    QCoreApplication::processEvents();
}

void CCalibAppDlg::CloseProgress() {
    RunOnGuiThread(this, [&] {
        // Closing without an open box does nothing. Because the pointer is cleared below, a second
        // close is harmless and the next OpenProgress does not delete the box again.
        if (progress_ == nullptr) return;
        progress_->Finish();
        delete progress_;
        progress_ = nullptr;
    });
}

std::string CCalibAppDlg::EditComment(const std::string& comment) {
    // The dialog's return value is not looked at: whatever comment it holds when it closes is
    // given back, so the caller cannot tell a cancel from an unchanged text. EditEntryComment
    // keeps the two apart.
    std::string text = comment;
    RunOnGuiThread(this, [&] {
        CCommentDlg dialog(app_, CCommentDlg::kAfterCalibration, nullptr);
        dialog.comment = comment;
        dialog.exec();
        text = dialog.comment;
    });
    return text;
}

std::optional<std::string> CCalibAppDlg::EditFileName(const std::string& name, int32_t limit) {
    std::optional<std::string> result;
    RunOnGuiThread(this, [&] {
        CFileNameDlg dialog(app_, nullptr);
        dialog.fileName = QString::fromStdString(name);
        // The limit is narrowed to 16 bits, so it must lie between 0 and 65535; 65536 would turn
        // into 0.
        dialog.maxLength = static_cast<uint16_t>(limit);
        if (dialog.exec() != ui::IDCANCEL) result = dialog.fileName.toStdString();
    });
    return result;
}

std::optional<std::string> CCalibAppDlg::EditEntryComment(const std::string& comment) {
    // An empty optional means the edit was not confirmed, whereas an empty string after OK means
    // the comment was cleared. Callers must test the optional, not the text.
    std::optional<std::string> result;
    RunOnGuiThread(this, [&] {
        CCommentDlg dialog(app_, CCommentDlg::kEditing, this);
        dialog.comment = comment;
        if (dialog.exec() == ui::IDOK) result = dialog.comment;
    });
    return result;
}

void CCalibAppDlg::RunEnvironmentDialog(int32_t& temperatureUnit, std::string& dryingMinutes) {
    // Both parameters serve as input and output, and they take over the dialog's values however it
    // was closed.
    RunOnGuiThread(this, [&] {
        CEnvironmentDlg dialog(app_, this);
        dialog.unit = temperatureUnit;
        dialog.dryingText = QString::fromStdString(dryingMinutes);
        dialog.exec();
        temperatureUnit = dialog.unit;
        dryingMinutes = dialog.dryingText.toStdString();
    });
}

void CCalibAppDlg::RunApplyDialog(int32_t calibIndexId, int32_t flag) {
    RunOnGuiThread(this, [&] {
        CApplyDlg dialog(app_, calibIndexId, flag, this);
        dialog.exec();
    });
}

std::optional<std::string> CCalibAppDlg::OpenFileDialog(const workflow::FileDialogRequest& request) {
    std::optional<std::string> result;
    RunOnGuiThread(this, [&] { result = RunFileDialog(this, request, false); });
    return result;
}

std::optional<std::string> CCalibAppDlg::SaveFileDialog(const workflow::FileDialogRequest& request) {
    std::optional<std::string> result;
    RunOnGuiThread(this, [&] { result = RunFileDialog(this, request, true); });
    return result;
}

// ---- the panels as the roads see them ----

void CCalibAppDlg::AddNewRow() {
    // The list methods from here on use listPanel without a null check, so the panel must exist
    // before a road calls them.
    RunOnGuiThread(this, [&] { listPanel->AddNewRow(); });
}

void CCalibAppDlg::InsertEntry(const LIST_DATA& entry, int32_t entryId) {
    RunOnGuiThread(this, [&] { listPanel->InsertEntry(entry, entryId); });
}

void CCalibAppDlg::DeleteAllRows() {
    RunOnGuiThread(this, [&] { listPanel->DeleteAllEntries(); });
}

void CCalibAppDlg::DeleteSelectedEntry() {
    RunOnGuiThread(this, [&] { listPanel->DeleteSelectedEntry(); });
}

void CCalibAppDlg::SelectEntry(int32_t entryId) {
    RunOnGuiThread(this, [&] { listPanel->SelectEntry(entryId); });
}

int32_t CCalibAppDlg::GetSelectedEntry() const {
    int32_t id = workflow::kNoEntry;
    // RunOnGuiThread takes a non-const window, hence the cast; the lambda itself only reads the
    // list. The same holds for GetSelectedMarks.
    RunOnGuiThread(const_cast<CCalibAppDlg*>(this), [&] { id = listPanel->GetSelectedEntry(); });
    return id;
}

void CCalibAppDlg::GetSelectedMarks(int16_t& state, int32_t& applied) const {
    RunOnGuiThread(const_cast<CCalibAppDlg*>(this), [&] { listPanel->GetSelectedMarks(&state, &applied); });
}

void CCalibAppDlg::SetEntryState(int32_t entryId, int16_t state, const std::string& text) {
    // The text goes along with the state: AfterPrint passes the remaining minutes while a chart
    // dries and an empty text once it is dry.
    RunOnGuiThread(this, [&] { listPanel->SetEntryState(entryId, state, text); });
}

void CCalibAppDlg::SetEntryComment(int32_t entryId, const std::string& comment) {
    RunOnGuiThread(this, [&] { listPanel->SetEntryComment(entryId, comment); });
}

void CCalibAppDlg::SetAppliedMark(int32_t entryId, int32_t applied) {
    RunOnGuiThread(this, [&] { listPanel->SetAppliedMark(entryId, applied); });
}

void CCalibAppDlg::ShowSelectionResult(int16_t state, int32_t applied) {
    // Changes only what the settings panel shows; the window's own selState and selApplied stay as
    // they are.
    RunOnGuiThread(this, [&] { settingPanel->SetResult(state, applied); });
}
