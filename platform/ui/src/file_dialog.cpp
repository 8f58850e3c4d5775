/*
 * Asks the user for a file to open, through a service that can be exchanged. GetOpenFileName
 * passes the request to the service in the installed slot, or to the Qt dialog when the slot holds
 * null. The recording service shows nothing: it stores the requests and hands out prepared answers
 * in order, under one mutex. An empty optional means that no file was chosen.
 */
#include "platform/ui/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>
#include <QStringList>
#include <atomic>

#include "platform/folders.h"
#include "ui_slots.h"

namespace platform::ui {
namespace {

// "Text|pattern|Text|pattern|" as Qt's "Text (pattern);;Text (pattern)".
QString QtFilter(const QString& filter) {
    // Empty parts go before the pairing, so an empty text or pattern shifts the pairs after it.
    // "Images|*.png|All|*|" gives "Images (*.png);;All (*)"; a last text without a pattern is
    // dropped.
    const QStringList parts = filter.split('|', Qt::SkipEmptyParts);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) filters << parts[i] + " (" + parts[i + 1] + ")";
    return filters.join(";;");
}

class QtFileDialogService : public FileDialogService {
public:
    std::optional<QString> OpenFile(const OpenFileRequest& request) override {
        QFileDialog dialog(request.owner, QString(), ExistingStartFolder(request.startFolder),
                           QtFilter(request.filter));
        // FitFileDialog works on the tree view inside Qt's own dialog, which a native one does not
        // offer.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
        FitFileDialog(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().front();
    }
};

QtFileDialogService gQtService;

}  // namespace

void FitFileDialog(QFileDialog& dialog) {
    constexpr QSize kRoom(800, 520);
    dialog.resize(kRoom);
    // Found by the object name Qt gives its detail view; without it only the size is applied.
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        // Must follow the call above, which sets the mode of every column: the name column then
        // takes the width that the others leave.
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

QString ExistingStartFolder(const QString& folder) {
    // A folder that is gone would make the dialog start in its parent, with its name
    // taken for the file name.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    return QString::fromStdString(platform::DocumentsFolder().string());
}

std::optional<QString> GetOpenFileName(const OpenFileRequest& request) {
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // exchanges the service in between.
    FileDialogService* service = InstalledFileDialogSlot().load();
    return (service != nullptr ? *service : static_cast<FileDialogService&>(gQtService)).OpenFile(request);
}

// Stores only the pointer: the service must live as long as it is installed. Null brings the Qt
// dialog back.
void SetFileDialogService(FileDialogService* service) {
    InstalledFileDialogSlot().store(service);
}

std::optional<QString> RecordingFileDialogService::OpenFile(const OpenFileRequest& request) {
    std::lock_guard lock(mutex_);
    // Recorded before the answer is looked up, so a request without a prepared answer, which acts
    // like a cancelled dialog, is listed too.
    requests_.push_back(request);
    if (answers_.empty()) return std::nullopt;
    std::optional<QString> answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void RecordingFileDialogService::Answer(std::optional<QString> path) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(path));
}

std::vector<OpenFileRequest> RecordingFileDialogService::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

}  // namespace platform::ui
