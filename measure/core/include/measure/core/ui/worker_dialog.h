#pragma once
// The small modal dialogs that wait for an instrument: one line of text and a
// Cancel button over a worker thread. The worker watches the cancel flag and hands
// its result to the dialog's thread; a zero result ends the dialog with 0, an error
// goes to the program through the host callback first. Escape and Cancel set the
// flag and end the dialog at once with IDCANCEL; the dialog waits for its worker
// before it returns, so the buffers the worker writes outlive it. Alt+F4 and the
// window's close do nothing.

#include <QDialog>
#include <QRect>
#include <atomic>
#include <cstdint>
#include <thread>

class QLabel;
class QPushButton;

// The result a worker gives when it ends without reporting (it saw the cancel flag).
inline constexpr int kWorkerSilent = -1;

// A waiting dialog's modal result as a measurement's: IDCANCEL (2) -1, 3 an
// internal failure -10, any other value as it is.
inline int WaitingDialogResult(int result) {
    return result == 2 ? -1 : result == 3 ? -10 : result;
}

struct WorkerDialogLayout {
    int templateId;  // the text control's id, also the dialog's
    int width;
    int height;
    QRect text;
    QRect button;
    bool centredText;
};

class WorkerDialog : public QDialog {
public:
    WorkerDialog(const WorkerDialogLayout& layout, const char* title, QWidget* parent);
    ~WorkerDialog() override;

    // Shows the dialog and runs its worker: 0, IDCANCEL (2), or the error code
    // (-1 when the program showed it).
    int DoModal();

    bool Cancelled() const { return cancel_.load() == 1; }
    QLabel* Text() const { return text_; }
    QPushButton* CancelButton() const { return button_; }
    void reject() override;

protected:
    // Runs on the worker thread; kWorkerSilent ends without a report.
    virtual int Work() = 0;
    // Texts and fonts of the controls, before the worker starts.
    virtual void SetTexts() = 0;
    // Sets the text control from the worker.
    void ShowText(const QString& text);
    // A simulated instrument's work: waits in steps of 10 ms until more than ms
    // have passed, whatever the cancel flag says; 0.
    static int SimulatedWait(uint32_t ms);
    // True in simulation mode.
    static bool Simulation();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void accept() override {}

private:
    void OnWorkerDone(int code);
    void WaitForWorker();

    WorkerDialogLayout layout_;
    QWidget* owner_;
    QLabel* text_ = nullptr;
    QPushButton* button_ = nullptr;
    std::atomic<int16_t> cancel_{0};
    std::thread worker_;
};
