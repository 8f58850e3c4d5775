/*
 * Shows documents to the user in two ways: OpenWithDesktop passes a path to xdg-open and reports
 * trouble through a callback, while ShowHtmlPage puts a local page in a window of its own. Neither
 * waits for the user to finish reading. ShowHtmlPage reports an unreadable page by returning null.
 */
#include "platform/ui/document_viewer.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace platform::ui {

void OpenWithDesktop(const QString& path, QObject* owner, std::function<void()> failed) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        // Posted rather than called here, so the caller hears of the failure after this function
        // has returned; the call is dropped if owner is destroyed first.
        QTimer::singleShot(0, owner, failed);
        return;
    }
    // Watched, not detached: xdg-open tells by its exit code whether it found a program
    // for the document; the program it starts outlives it either way.
    auto* process = new QProcess(owner);
    process->setProgram(opener);
    process->setArguments({path});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        // No finished signal follows a failed start, so it is reported here. A crash raises
        // errorOccurred too, but finished comes after it; acting on both would call failed twice.
        if (error != QProcess::FailedToStart) return;
        failed();
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0) failed();
                         process->deleteLater();
                     });
    process->start();
}

QWidget* ShowHtmlPage(const QString& path, const QString& title, QWidget* parent) {
    // Opened only to learn whether the page can be read, before any window exists.
    QFile page(path);
    if (!page.open(QIODevice::ReadOnly)) return nullptr;
    page.close();
    auto* window = new QDialog(parent, Qt::Window);
    window->setObjectName(QString::fromLatin1(kHtmlPageWindowName));
    // Closing destroys the window, so a caller must not use the returned pointer after that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    auto* browser = new QTextBrowser(window);
    browser->setObjectName(QStringLiteral("page"));
    browser->setOpenLinks(true);
    browser->setOpenExternalLinks(true);
    browser->setSearchPaths({QFileInfo(path).absolutePath()});
    browser->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    window->resize(800, 640);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace platform::ui
