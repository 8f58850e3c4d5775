#pragma once
// The progress box, shown without blocking while a worker prints or computes.
// The owner window is disabled while the box is up; the worker reads the
// cancel flag and changes the message through the GUI thread.

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <vector>

#include "common/types.h"

class CCalibApp;
class QLabel;
class QPushButton;

class CExecuteDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 214;
    static constexpr int kMessageId = 1070;
    static constexpr int kCancelId = 2;
    static constexpr int kBlinkTimer = 100;
    static constexpr int kWidth = 333;
    static constexpr int kHeightWithoutCancel = 116;
    static constexpr int kHeightWithCancel = 152;

    explicit CExecuteDlg(CCalibApp& app, QWidget* parent = nullptr);
    ~CExecuteDlg() override;

    // Shows the box (owner: the given window, else the main window) and disables the owner.
    Bool16 Start(const QString& caption, Bool16 cancelAllowed, QWidget* owner = nullptr);
    // Callable from the worker.
    void SetMessage(const QString& text);
    void EnableCancel(Bool16 enable);
    // Dispatches the calling thread's pending events (the GUI thread's only) and
    // returns the cancel flag.
    int16_t PumpMessages();
    // Enables the owner again and closes the box.
    void Finish();

    // Enter and Esc act as Cancel while it is shown; OK does nothing.
    void accept() override {}
    void reject() override;
    void OnTimer(int timer);

    int16_t Cancelled() const { return cancelled.load(); }
    int16_t FrameIndex() const { return frameIndex; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void EnableOwner();

    CCalibApp& app_;
    QLabel* messageText;
    QPushButton* cancelButton;
    int16_t cancelAllowed = 0;
    std::atomic<int16_t> cancelled{0};
    int16_t frameIndex = 0;
    std::vector<QPixmap> images;
    QPointer<QWidget> owner;
    int blinkTimerId_ = 0;
};
