#include "script_runner.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "devices/eyeone_sim/state.h"
#include "measure/handheld/awaiting_press.h"
#include "platform/machine_root.h"
#include "platform/ui/control_id.h"

namespace scripted {
namespace {

constexpr int kTickMs = 5;
constexpr uint32_t kTimerPeriodMs = 5000;
// A window thread that runs no events for longer than this is logged as stalled, with how long, so that
// a test can tell a frozen window from one that waits for its printer beside the operator.
constexpr auto kStallLogged = std::chrono::seconds(1);

std::string Text(const QString& text) { return text.toStdString(); }

// The path of a file, wait or cut action: a relative one lies under the machine root.
std::filesystem::path PathOf(const Action& action) {
    const std::filesystem::path path(action.text);
    return path.is_absolute() ? path : platform::MachineRoot() / path;
}

// The text of a list's or combo box's selected entry (a list's first column); empty without one.
QString SelectedText(QWidget* control) {
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentIndex() >= 0 ? combo->currentText() : QString();
    if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
        if (view->selectionModel() == nullptr) return {};
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        return rows.isEmpty() ? QString() : rows.front().data(Qt::DisplayRole).toString();
    }
    return {};
}

// The text a button or label shows, without its mnemonic marks.
QString ShownText(QWidget* control) {
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(control)) text = button->text();
    if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
    return text.remove('&');
}

}  // namespace

ScriptRunner::ScriptRunner(std::vector<Action> actions, PacedClock& clock,
                           std::function<void()> advanceTimers, std::chrono::seconds timeout, std::FILE* log)
    : actions_(std::move(actions)),
      clock_(clock),
      advanceTimers_(std::move(advanceTimers)),
      timeout_(timeout),
      log_(log) {
    platform::ui::SetMessageBoxService(this);
    platform::ui::SetFileDialogService(this);
}

ScriptRunner::~ScriptRunner() {
    platform::ui::SetFileDialogService(nullptr);
    platform::ui::SetMessageBoxService(nullptr);
}

void ScriptRunner::Start() {
    since_ = lastTick_ = std::chrono::steady_clock::now();
    boxTarget_ = std::make_unique<QWidget>();
    ticker_ = new QTimer(this);
    connect(ticker_, &QTimer::timeout, this, &ScriptRunner::Tick);
    ticker_->start(kTickMs);
}

void ScriptRunner::Log(const std::string& line) {
    // Seconds since the run started, so that a slow run shows where its time went.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    std::fprintf(log_, "[%8.3f] %s\n", seconds, line.c_str());
    std::fflush(log_);
}

void ScriptRunner::Fail(const std::string& why) {
    Log("FAILED: " + why);
    // A run that cannot go on ends here: the program is in a modal state the
    // script cannot leave, so nothing is closed in order.
    std::_Exit(3);
}

int ScriptRunner::Show(QWidget*, const QString& text, const QString& caption, unsigned flags) {
    Box box{text, flags, 0};
    Log("box \"" + Text(caption) + "\": " + Text(text));
    std::unique_lock lock(mutex_);
    boxes_.push_back(&box);
    WaitForAnswer(lock, [&] { return box.answer != 0; });
    return box.answer;
}

std::optional<QString> ScriptRunner::OpenFile(const platform::ui::OpenFileRequest& request) {
    Log("file dialog in \"" + Text(request.startFolder) + "\" for " + Text(request.filter));
    FileRequest file;
    std::unique_lock lock(mutex_);
    if (fileRequest_ != nullptr) Fail("a second file dialog while one is open");
    fileRequest_ = &file;
    WaitForAnswer(lock, [&] { return file.answered; });
    return file.path;
}

void ScriptRunner::WaitForAnswer(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done) {
    if (QThread::currentThread() == qApp->thread()) {
        // The script answers from the ticker, which runs while this waits.
        while (!done()) {
            lock.unlock();
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            lock.lock();
        }
    } else {
        answered_.wait(lock, done);
    }
}

void ScriptRunner::AnswerFileDialog(const std::string& where, const QString& path) {
    {
        std::lock_guard lock(mutex_);
        if (fileRequest_ != nullptr) {
            fileRequest_->path = path;
            fileRequest_->answered = true;
            fileRequest_ = nullptr;
            answered_.notify_all();
            return;
        }
    }
    auto* dialog = qobject_cast<QFileDialog*>(OpenDialog());
    if (dialog == nullptr) Fail(where + "no file dialog is open");
    dialog->selectFile(path);
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(path);
    // Through QDialog, where accept is public; the file dialog's own accept checks the choice.
    static_cast<QDialog*>(dialog)->accept();
    if (dialog->isVisible())
        Fail(where + "the file dialog did not take " + Text(path) + " (it holds " +
             Text(dialog->selectedFiles().join(QStringLiteral(", "))) + ")");
    Log("file dialog took " + Text(dialog->selectedFiles().join(QStringLiteral(", "))));
}

QWidget* ScriptRunner::OpenDialog() const {
    QWidget* modal = QApplication::activeModalWidget();
    return modal == mainWindow_.data() ? nullptr : modal;
}

QWidget* ScriptRunner::VisibleControl(QWidget* root, int id) const {
    if (root == nullptr) return nullptr;
    for (QWidget* child : root->findChildren<QWidget*>())
        if (platform::ui::ControlId(child) == id && child->isVisible()) return child;
    return nullptr;
}

QWidget* ScriptRunner::TargetOf(const Action& action, std::string& waiting) {
    const bool boxOpen = [&] {
        std::lock_guard lock(mutex_);
        return !boxes_.empty();
    }();
    if (action.kind == ActionKind::kAnswerBox) {
        waiting = "a message box";
        return boxOpen ? boxTarget_.get() : nullptr;
    }
    if (action.kind == ActionKind::kFile) {
        waiting = "a file dialog";
        std::lock_guard lock(mutex_);
        if (fileRequest_ != nullptr) return mainWindow_.data();  // answered directly, as a box is
        if (!boxes_.empty()) return nullptr;
        return qobject_cast<QFileDialog*>(OpenDialog());
    }
    if (action.kind == ActionKind::kPress) return mainWindow_.data() != nullptr ? mainWindow_.data() : qApp->activeWindow();
    if (boxOpen) {
        std::lock_guard lock(mutex_);
        waiting = "the box to be answered: " + Text(boxes_.back()->text);
        return nullptr;
    }
    if (action.kind == ActionKind::kWait) {
        waiting = "the file " + PathOf(action).string();
        std::error_code error;
        return std::filesystem::exists(PathOf(action), error) ? boxTarget_.get() : nullptr;
    }
    QWidget* dialog = OpenDialog();
    // The measurement dialog swallows input while it makes a reading and counts a
    // second press before its reading as the same one; the operator waits for the
    // reading of one press before the next step, and so does the script.
    if (const QVariant awaiting = dialog != nullptr ? dialog->property(kAwaitingPressProperty) : QVariant();
        awaiting.isValid() && !awaiting.toBool()) {
        waiting = "the dialog to make the reading of the last press";
        return nullptr;
    }
    if (action.kind == ActionKind::kAnswerDialog) {
        waiting = "a dialog with button " + std::to_string(action.control);
        QWidget* button = VisibleControl(dialog, action.control);
        return button != nullptr && button->isEnabled() ? button : nullptr;
    }
    // The main window takes actions only while nothing else runs on it, as a person
    // cannot reach it while it works or shows a dialog.
    QWidget* root = dialog != nullptr ? dialog : (performing_ == 0 ? mainWindow_.data() : nullptr);
    if (action.kind == ActionKind::kClock || action.kind == ActionKind::kCut) {
        waiting = "the program to be idle";
        return dialog == nullptr && performing_ == 0 ? mainWindow_.data() : nullptr;
    }
    if (action.kind == ActionKind::kKey) {
        waiting = "a focused control";
        QWidget* focus = QApplication::focusWidget();
        return root != nullptr && focus != nullptr && (focus == root || root->isAncestorOf(focus)) ? focus : nullptr;
    }
    if (action.kind == ActionKind::kSelected) {
        QWidget* control = VisibleControl(root, action.control);
        const QString shown = control != nullptr ? SelectedText(control) : QString();
        waiting = "control " + std::to_string(action.control) + " to show \"" + action.text +
                  "\" selected (it shows \"" + Text(shown) + "\")";
        return control != nullptr && shown == QString::fromStdString(action.text) ? control : nullptr;
    }
    if (action.kind == ActionKind::kShows) {
        QWidget* control = VisibleControl(root, action.control);
        const QString shown = control != nullptr ? ShownText(control) : QString();
        waiting = "control " + std::to_string(action.control) + " to show \"" + action.text + "\" (it shows \"" +
                  Text(shown) + "\")";
        return control != nullptr && shown == QString::fromStdString(action.text) ? control : nullptr;
    }
    if (action.kind == ActionKind::kDisabled) {
        waiting = "control " + std::to_string(action.control) + " to be shown";
        return VisibleControl(root, action.control);
    }
    waiting = "control " + std::to_string(action.control) + " to be shown and enabled";
    QWidget* control = VisibleControl(root, action.control);
    return control != nullptr && control->isEnabled() ? control : nullptr;
}

void ScriptRunner::Tick() {
    if (const auto gap = std::chrono::steady_clock::now() - lastTick_; gap > kStallLogged) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f", std::chrono::duration<double>(gap).count());
        Log(std::string("window stalled ") + seconds + " s");
    }
    lastTick_ = std::chrono::steady_clock::now();
    if (QWidget* dialog = OpenDialog(); dialog != lastDialog_.data()) {
        lastDialog_ = dialog;
        if (dialog != nullptr) {
            std::string texts;
            for (const QLabel* label : dialog->findChildren<QLabel*>())
                if (label->isVisible() && !label->text().isEmpty()) texts += " | " + Text(label->text());
            // What an edit holds when the dialog comes up, in brackets.
            for (const QLineEdit* edit : dialog->findChildren<QLineEdit*>())
                if (edit->isVisible()) texts += " | [" + Text(edit->text()) + "]";
            Log(std::string("dialog ") + dialog->metaObject()->className() + texts);
        }
    }
    const auto now = std::chrono::steady_clock::now();
    if (scheduled_) return;
    if (next_ == actions_.size()) {
        if (now - since_ > timeout_) Fail("the program is still open after the script's last action");
        return;
    }
    const Action& action = actions_[next_];
    std::string waiting;
    QWidget* target = TargetOf(action, waiting);
    if (target == nullptr) {
        // The test behind the run learns that its turn has come.
        if (action.kind == ActionKind::kWait && announcedWait_ != next_) {
            announcedWait_ = next_;
            Log("waiting for " + PathOf(action).string());
        }
        if (now - since_ > timeout_)
            Fail("line " + std::to_string(action.line) + " (" + Describe(action) + ") waited for " + waiting);
        return;
    }
    ++next_;
    since_ = now;
    scheduled_ = true;
    // Played from a timer of its own, so that the ticker goes on while the action
    // runs a dialog or a box of its own.
    QTimer::singleShot(0, this, [this, action, target = QPointer<QWidget>(target)] { Perform(action, target); });
}

void ScriptRunner::Perform(const Action& action, QPointer<QWidget> target) {
    scheduled_ = false;
    since_ = std::chrono::steady_clock::now();
    const std::string where = "line " + std::to_string(action.line) + " (" + Describe(action) + "): ";
    Log(Describe(action));
    if (target.isNull()) Fail(where + "the control went away");
    ++performing_;
    switch (action.kind) {
        case ActionKind::kClick:
        case ActionKind::kAnswerDialog:
            if (auto* button = qobject_cast<QAbstractButton*>(target.data())) {
                button->click();
            } else {
                Fail(where + "not a button");
            }
            break;
        case ActionKind::kChoose:
            if (auto* combo = qobject_cast<QComboBox*>(target.data())) {
                const int entry =
                    action.value >= 0 ? action.value : combo->findText(QString::fromStdString(action.text));
                if (entry < 0 || entry >= combo->count()) Fail(where + "the list has no such entry");
                combo->setCurrentIndex(entry);
                emit combo->activated(entry);
            } else if (auto* view = qobject_cast<QAbstractItemView*>(target.data())) {
                QModelIndex index = view->model()->index(action.value, 0);
                if (action.value < 0) {
                    const QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole,
                                                                       QString::fromStdString(action.text), 1,
                                                                       Qt::MatchExactly);
                    index = found.isEmpty() ? QModelIndex() : found.front();
                }
                if (!index.isValid()) Fail(where + "no such entry");
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
            } else {
                Fail(where + "not a list");
            }
            break;
        case ActionKind::kType:
            if (auto* edit = qobject_cast<QLineEdit*>(target.data())) {
                edit->setFocus();
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
                QTest::keyClicks(edit, QString::fromStdString(action.text));
            } else {
                Fail(where + "not an edit");
            }
            break;
        case ActionKind::kKey:
            QTest::keyClick(target.data(), static_cast<Qt::Key>(*KeyCodeOf(action.text)));
            break;
        case ActionKind::kAnswerBox: {
            std::lock_guard lock(mutex_);
            Box* box = boxes_.back();
            const QList<int> buttons = platform::ui::ButtonsOf(box->flags);
            if (!buttons.contains(action.value)) Fail(where + "the box has no such button");
            boxes_.pop_back();
            box->answer = action.value;
            answered_.notify_all();
            break;
        }
        case ActionKind::kFile:
            AnswerFileDialog(where, QString::fromStdString(PathOf(action).string()));
            break;
        case ActionKind::kCut: {
            const std::filesystem::path path = PathOf(action);
            const auto bytes = static_cast<uintmax_t>(action.value);
            std::error_code error;
            const uintmax_t size = std::filesystem::file_size(path, error);
            if (error || size < bytes) Fail(where + "no file of at least that many bytes at " + path.string());
            std::filesystem::resize_file(path, bytes, error);
            if (error) Fail(where + "the file cannot be cut: " + error.message());
            break;
        }
        case ActionKind::kDisabled:
            if (target->isEnabled()) Fail(where + "the control is enabled");
            break;
        case ActionKind::kSelected:
        case ActionKind::kShows:
        case ActionKind::kWait:
            break;  // the check was made when the action became playable
        case ActionKind::kPress:
            if (!devices::eyeone_sim::PressButton()) Fail(where + "the instrument's state cannot be written");
            break;
        case ActionKind::kClock:
            // Time on the clock starts once the sheets are out: the simulated printers
            // store a job after its connection has ended, while the program goes on.
            if (!clock_.WaitForJobsInFlight())
                Fail(where + "the print server or a simulated printer is still taking a job");
            for (uint32_t ms = 0; ms < static_cast<uint32_t>(action.value) * 60'000u; ms += kTimerPeriodMs) {
                clock_.Advance(kTimerPeriodMs);
                advanceTimers_();
            }
            break;
    }
    --performing_;
    since_ = std::chrono::steady_clock::now();
}

}  // namespace scripted
