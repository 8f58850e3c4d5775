/*
 * Keeps a message box with a Cancel button on screen while a worker runs. The two sides talk
 * through the atomics state and finished: Cancel, closing the window and the time-out merely
 * change state, which callers read with GetState, and the box goes away once Finish has been
 * called. Both Finish and showEvent post EndIfFinished, so the box ends whichever of the two comes
 * first.
 */
#include "app/panels/wait_dlg.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "app/core/calib_app.h"
#include "app/panels/gui_thread.h"
#include "app/panels/popup_layout.h"
#include "platform/clock.h"
#include "platform/ui/control_id.h"
#include "popup_pictures.h"

namespace {

constexpr int kWidth = 333;
constexpr int kHeight = 116;
constexpr int kMessageText = 11003;
constexpr int kStoppingText = 11004;
constexpr int kCancelText = 56;
constexpr int kAnimationMs = 2000;
constexpr int kTimeoutCheckMs = 100;

}  // namespace

CWaitDlg::CWaitDlg(CCalibApp& app, const QString& captionText, int32_t timeout, QWidget* parent)
    : QDialog(parent),
      app_(app),
      timeoutMs(timeout),
      startTick(platform::CurrentClock().TickCount()),
      caption(captionText) {
    cancelButton = new QPushButton(this);
    stoppingText = new QLabel(this);
    messageText = new QLabel(this);
    animationFrame = new QLabel(this);
    platform::ui::SetControlId(cancelButton, kCancelId);
    platform::ui::SetControlId(stoppingText, kStoppingId);
    platform::ui::SetControlId(messageText, kMessageId);
    platform::ui::SetControlId(animationFrame, kAnimationId);
    for (QLabel* label : {stoppingText, messageText}) label->setWordWrap(true);

    popup::ApplyBaseFont(app_, this);
    animationFrame->setGeometry(popup::Rect(12, 23, 47, 53));
    messageText->setGeometry(popup::Rect(61, 23, 266, 70));
    // Both texts start at the same point, so one of them has to be hidden; ShowStopping fills this
    // one in and swaps them.
    stoppingText->setGeometry(popup::Rect(61, 23, 320, 70));
    cancelButton->setGeometry(popup::Rect(121, 75, 209, 96));
    stoppingText->hide();
    popup::CentreOverMainWindow(this, kWidth, kHeight);
    setWindowTitle(caption);
    popup::SetTextsAndFonts(app_, this, {{kMessageId, kMessageText}, {kCancelId, kCancelText}});
    popup::UseAppBackground(app_, this);
    // Cancel is the default button: Enter presses it.
    cancelButton->setDefault(true);
    connect(cancelButton, &QPushButton::clicked, this, &CWaitDlg::reject);
    images = MakeWaitFrames();
}

void CWaitDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // An id of 0 means the timer is not running, so a box shown again does not start a second one.
    if (animationTimerId_ == 0) animationTimerId_ = startTimer(kAnimationMs);
    // The time-out is looked at often, so that a box nobody polls still shows it.
    if (timeoutMs > 0 && timeoutTimerId_ == 0) timeoutTimerId_ = startTimer(kTimeoutCheckMs);
    // The worker may have finished before the box came up.
    if (finished.load() != 0) PostToGuiThread(this, [this] { EndIfFinished(); });
}

void CWaitDlg::Finish() {
    finished.store(1);
    PostToGuiThread(this, [this] { EndIfFinished(); });
}

void CWaitDlg::EndIfFinished() {
    // A box that is not up yet is left alone, because showEvent posts this again. A second post
    // that arrives after done() finds the box hidden and stops here too.
    if (finished.load() == 0 || !isVisible()) return;
    StopTimers();
    done(0);
}

void CWaitDlg::StopTimers() {
    for (int* id : {&animationTimerId_, &timeoutTimerId_}) {
        if (*id != 0) killTimer(*id);
        *id = 0;
    }
}

// Detects the time-out itself, counting from construction and not from the first show. With a
// timeout of 5000 and a startTick of 1000, a call at tick 6000 turns kRunning into kTimedOut; a
// timeout of 0 or less means there is none.
int16_t CWaitDlg::GetState() {
    if (timeoutMs > 0 && state.load() == kRunning &&
        platform::CurrentClock().TickCount() - startTick >= static_cast<uint32_t>(timeoutMs)) {
        int16_t running = kRunning;
        // A Cancel may come in after the check above. The exchange works only from kRunning, so
        // kCancelled is kept.
        state.compare_exchange_strong(running, kTimedOut);
    }
    return state.load();
}

void CWaitDlg::ShowStopping() {
    RunOnGuiThread(this, [this] {
        cancelButton->setEnabled(false);
        messageText->hide();
        stoppingText->setText(popup::Text(app_, kStoppingText));
        stoppingText->setFont(app_.GetFont(kStoppingText));
        stoppingText->show();
    });
}

// Replaces QDialog's reject without calling it, so Cancel and Escape record the request and leave
// the box open. It also overwrites a kTimedOut that was set before.
void CWaitDlg::reject() {
    state.store(kCancelled);
    cancelButton->setEnabled(false);
}

void CWaitDlg::closeEvent(QCloseEvent* event) {
    // Closing the window is a Cancel; the box stays until the worker finishes.
    event->ignore();
    reject();
}

void CWaitDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == animationTimerId_) {
        OnTimer(kAnimationTimer);
    } else if (event->timerId() == timeoutTimerId_ && GetState() == kTimedOut) {
        // GetState has just recorded the time-out, so there is nothing left to check; the box
        // itself stays open.
        killTimer(timeoutTimerId_);
        timeoutTimerId_ = 0;
    }
}

void CWaitDlg::OnTimer(int timer) {
    if (timer == kAnimationTimer) {
        frameIndex = frameIndex == 0 ? 1 : 0;
        update(animationFrame->geometry());
    } else if (timer == kTimeoutTimer) {
        state.store(kTimedOut);
    }
}

void CWaitDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    // The dialog paints the frame itself; the label only marks the place, which OnTimer
    // invalidates after switching between frames 0 and 1.
    painter.drawPixmap(animationFrame->geometry().topLeft(), images[frameIndex]);
}
