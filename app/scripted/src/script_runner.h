#pragma once
// Plays a script's actions on the running program as an operator would: each
// action waits until the control, box or dialog it needs is there, then acts
// through the real widgets. The runner answers every message box of the process
// (the program's and the plug-ins'), so a box the script does not expect stops
// the run with a clear message. It answers the file dialogs of the plug-ins too.

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "paced_clock.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "script.h"

class QTimer;
class QWidget;

namespace scripted {

class ScriptRunner : public QObject,
                     public platform::ui::MessageBoxService,
                     public platform::ui::FileDialogService {
public:
    // The clock the program runs on; advanceTimers is called after every 5 seconds
    // the clock moves, as the program's timers would fire.
    // timeout: how long an action may wait for what it needs before the run fails.
    ScriptRunner(std::vector<Action> actions, PacedClock& clock, std::function<void()> advanceTimers,
                 std::chrono::seconds timeout, std::FILE* log);
    ~ScriptRunner() override;

    // The window the program's own controls live in; null until it exists.
    void SetMainWindow(QWidget* window) { mainWindow_ = window; }
    void Start();
    // Every action was played.
    bool Completed() const { return next_ == actions_.size() && performing_ == 0; }

    int Show(QWidget* owner, const QString& text, const QString& caption, unsigned flags) override;
    std::optional<QString> OpenFile(const platform::ui::OpenFileRequest& request) override;

private:
    struct Box {
        QString text;
        unsigned flags = 0;
        int answer = 0;
    };
    // A file dialog of the service, open until the script names a file.
    struct FileRequest {
        std::optional<QString> path;
        bool answered = false;
    };

    void Tick();
    // The widget the action works on when it can be played now, else null (and why in `waiting`).
    QWidget* TargetOf(const Action& action, std::string& waiting);
    void Perform(const Action& action, QPointer<QWidget> target);
    // The dialog open over the main window (not a message box of ours), or null.
    QWidget* OpenDialog() const;
    QWidget* VisibleControl(QWidget* root, int id) const;
    void Log(const std::string& line);
    [[noreturn]] void Fail(const std::string& why);
    // Waits on the GUI thread by running its events, elsewhere on answered_, until done() holds.
    void WaitForAnswer(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done);
    // Answers the open file dialog: the service's request, else Qt's dialog over the main window.
    void AnswerFileDialog(const std::string& where, const QString& path);

    std::vector<Action> actions_;
    PacedClock& clock_;
    std::function<void()> advanceTimers_;
    std::chrono::seconds timeout_;
    std::FILE* log_;
    QPointer<QWidget> mainWindow_;
    QTimer* ticker_ = nullptr;
    size_t next_ = 0;
    size_t announcedWait_ = SIZE_MAX;  // the wait action whose waiting was logged
    bool scheduled_ = false;  // an action is queued and has not started yet
    int performing_ = 0;      // actions started and not returned (a click that opened a dialog)
    std::chrono::steady_clock::time_point since_;
    std::chrono::steady_clock::time_point lastTick_;  // when the window thread last ran the ticker
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    QPointer<QWidget> lastDialog_;
    // What an answer to a box acts on: the box is answered directly, and it may be
    // open before the main window exists (a notice at start-up).
    std::unique_ptr<QWidget> boxTarget_;

    std::mutex mutex_;
    std::condition_variable answered_;
    std::vector<Box*> boxes_;  // open boxes, innermost last
    FileRequest* fileRequest_ = nullptr;
};

}  // namespace scripted
