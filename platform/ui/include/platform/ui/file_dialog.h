#pragma once
// The file-dialog service: the program and the plug-ins ask for a file to open
// through it, so that tests and scripted runs can answer instead of a person.
// The default shows Qt's own file dialog.

#include <QString>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

class QFileDialog;
class QWidget;

namespace platform::ui {

struct OpenFileRequest {
    QWidget* owner = nullptr;
    QString startFolder;  // the folder the dialog starts in
    QString fileName;     // initial file name
    QString filter;       // "All Files(*.*)|*.*|" form: description|pattern pairs
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // The chosen path, or nullopt when the dialog was cancelled.
    virtual std::optional<QString> OpenFile(const OpenFileRequest& request) = 0;
};

// The folder a file dialog starts in: the given one when it exists, else the user's
// documents folder (which exists).
QString ExistingStartFolder(const QString& folder);

// Gives a file dialog of Qt's own (not the desktop's) the room for its list: a size that
// fits a 1024 x 768 screen and columns as wide as what they show, the name taking the rest.
void FitFileDialog(QFileDialog& dialog);

// Through the current service.
std::optional<QString> GetOpenFileName(const OpenFileRequest& request);
// Installs a service (null restores Qt's dialog). The caller keeps ownership.
void SetFileDialogService(FileDialogService* service);

// Test double: records every request and answers from a queue; with the queue
// empty it cancels.
class RecordingFileDialogService : public FileDialogService {
public:
    std::optional<QString> OpenFile(const OpenFileRequest& request) override;
    void Answer(std::optional<QString> path);
    std::vector<OpenFileRequest> Requests() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::optional<QString>> answers_;
    std::vector<OpenFileRequest> requests_;
};

class ScopedFileDialogService {
public:
    explicit ScopedFileDialogService(FileDialogService& service) { SetFileDialogService(&service); }
    ~ScopedFileDialogService() { SetFileDialogService(nullptr); }
    ScopedFileDialogService(const ScopedFileDialogService&) = delete;
    ScopedFileDialogService& operator=(const ScopedFileDialogService&) = delete;
};

}  // namespace platform::ui
