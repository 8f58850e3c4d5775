/*
 * Shows a progress box with a blinking picture while a long job runs, and blocks the owner window
 * meanwhile. Start opens it and returns at once; the job then calls PumpMessages again and again,
 * which keeps the box alive and reports whether Cancel was pressed. Cancelling merely raises a
 * flag and changes the text, so the job must stop by itself and call Finish, which closes the box
 * and frees the owner.
 */
#include "app/panels/execute_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QThread>

#include "app/core/calib_app.h"
#include "app/panels/gui_thread.h"
#include "app/panels/popup_layout.h"
#include "platform/ui/control_id.h"
#include "popup_pictures.h"

namespace {

constexpr int kMessageFont = 5001;
constexpr int kCancelText = 56;
constexpr int kCancelledText = 5004;
constexpr int kBlinkMs = 1000;
const QPoint kIconPosition(145, 60);

}  // namespace

// The box is a window of its own: as a child of the owner it would be disabled with it.
CExecuteDlg::CExecuteDlg(CCalibApp& app, QWidget* /*parent*/) : QDialog(nullptr), app_(app) {
    messageText = new QLabel(this);
    cancelButton = new QPushButton(this);
    platform::ui::SetControlId(messageText, kMessageId);
    platform::ui::SetControlId(cancelButton, kCancelId);
    messageText->setWordWrap(true);
    cancelButton->setDefault(true);
    connect(cancelButton, &QPushButton::clicked, this, &CExecuteDlg::reject);
}

CExecuteDlg::~CExecuteDlg() {
    // Covers the case that Finish was not called, which would leave the owner disabled for good.
    EnableOwner();
}

Bool16 CExecuteDlg::Start(const QString& caption, Bool16 allowCancel, QWidget* ownerWindow) {
    // Without a given owner the main window is the one blocked.
    owner = ownerWindow != nullptr ? ownerWindow : popup::MainWindowWidget();
    cancelAllowed = allowCancel != 0 ? 1 : 0;

    popup::ApplyBaseFont(app_, this);
    messageText->setGeometry(popup::Rect(12, 23, 315, 53));
    cancelButton->setGeometry(popup::Rect(121, 105, 209, 126));
    cancelButton->setEnabled(cancelAllowed != 0);
    cancelButton->setVisible(cancelAllowed != 0);
    popup::CentreOverMainWindow(this, kWidth, cancelAllowed != 0 ? kHeightWithCancel : kHeightWithoutCancel);
    cancelButton->setText(popup::Text(app_, kCancelText));
    messageText->setFont(app_.GetFont(kMessageFont));
    cancelButton->setFont(app_.GetFont(kCancelText));
    popup::UseAppBackground(app_, this);
    images = MakeProgressFrames();

    setWindowTitle(caption);
    if (owner) owner->setEnabled(false);
    show();
    // Lets the box appear and paint itself before the caller goes on to work that may keep this
    // thread busy.
    QCoreApplication::processEvents();
    cancelled.store(0);
    frameIndex = 0;
    blinkTimerId_ = startTimer(kBlinkMs);
    return kTrue;
}

void CExecuteDlg::SetMessage(const QString& text) {
    // The text is captured by value, so the call holds its own copy whenever it runs.
    RunOnGuiThread(this, [this, text] { messageText->setText(text); });
}

void CExecuteDlg::EnableCancel(Bool16 enable) {
    RunOnGuiThread(this, [this, enable] { cancelButton->setEnabled(enable != 0); });
}

int16_t CExecuteDlg::PumpMessages() {
    // Events may be handled on the box's own thread alone. There, this is what lets a click on
    // Cancel reach reject; a worker thread just reads the flag.
    if (QThread::currentThread() == thread()) QCoreApplication::processEvents();
    return cancelled.load();
}

void CExecuteDlg::Finish() {
    // Comes before hide: with the owner still disabled, the window system could activate some
    // other window when the box goes.
    EnableOwner();
    if (isVisible()) {
        if (blinkTimerId_ != 0) killTimer(blinkTimerId_);
        blinkTimerId_ = 0;
        hide();
        QCoreApplication::processEvents();
    }
    // paintEvent tests for the empty list and draws no picture after this.
    images.clear();
}

void CExecuteDlg::EnableOwner() {
    if (owner) owner->setEnabled(true);
}

void CExecuteDlg::reject() {
    // A box started without cancelling ignores Esc and the close button.
    if (cancelButton->isHidden()) return;
    cancelled.store(1);
    messageText->setText(popup::Text(app_, kCancelledText));
    cancelButton->setEnabled(false);
}

void CExecuteDlg::closeEvent(QCloseEvent* event) {
    // Closing the window counts as a request to cancel. The box itself stays until Finish, since
    // the job is still running.
    event->ignore();
    reject();
}

void CExecuteDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == blinkTimerId_) OnTimer(kBlinkTimer);
}

void CExecuteDlg::OnTimer(int timer) {
    if (timer != kBlinkTimer) return;
    // Switches between pictures 0 and 1 at each tick, so a full blink takes two seconds.
    // MakeProgressFrames has to supply both, as paintEvent uses this index unchecked.
    frameIndex = frameIndex == 0 ? 1 : 0;
    update();
}

void CExecuteDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (images.empty()) return;
    QPainter painter(this);
    painter.drawPixmap(kIconPosition, images[frameIndex]);
}
