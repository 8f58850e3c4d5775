#pragma once
// The wait box, run modally while a maintenance worker runs. It decides
// nothing: Cancel and the time-out only change the state the worker polls, and
// the box ends when the worker says it has finished.

#include <QDialog>
#include <QPixmap>
#include <atomic>
#include <cstdint>
#include <vector>

class CCalibApp;
class QLabel;
class QPushButton;

class CWaitDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 179;
    static constexpr int kAnimationId = 1108;
    static constexpr int kMessageId = 1109;
    static constexpr int kStoppingId = 1159;
    static constexpr int kCancelId = 2;
    // States: running, Cancel pressed, timed out.
    static constexpr int16_t kRunning = 0;
    static constexpr int16_t kCancelled = 1;
    static constexpr int16_t kTimedOut = 3;
    // Timers: the animation (2 s) and the time-out.
    static constexpr int kAnimationTimer = 100;
    static constexpr int kTimeoutTimer = 101;

    // A time-out of 0 or less means none.
    CWaitDlg(CCalibApp& app, const QString& caption, int32_t timeoutMs, QWidget* parent = nullptr);

    // For the worker (any thread). The time-out runs on the platform clock from
    // the box's construction and passes at the first look after it.
    int16_t GetState();
    void Finish();
    void ShowStopping();

    // Enter, Esc and closing the window all act as Cancel; OK does nothing.
    void accept() override {}
    void reject() override;
    void OnTimer(int timer);

    int16_t FrameIndex() const { return frameIndex; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Ends the box once the worker has finished and the box is up.
    void EndIfFinished();
    void StopTimers();

    CCalibApp& app_;
    QPushButton* cancelButton;
    QLabel* stoppingText;
    QLabel* messageText;
    QLabel* animationFrame;
    std::atomic<int16_t> state{kRunning};
    int16_t frameIndex = 0;
    std::vector<QPixmap> images;
    std::atomic<int16_t> finished{0};
    int32_t timeoutMs;
    uint32_t startTick;
    QString caption;
    int animationTimerId_ = 0;
    int timeoutTimerId_ = 0;
};
