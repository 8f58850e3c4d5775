#pragma once
// The hand-held measurement dialog: the chart as a grid, one measuring worker at a
// time that waits for the instrument's button (or the M key in simulation mode),
// reads a strip or a patch and hands the reading to the dialog's thread, which
// checks it against its target, marks the cells and moves the cursor.

#include <QDialog>
#include <QPixmap>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "measure/core/measure_device.h"
#include "measure/handheld/cell_ctrl.h"

class MarkLegend;
class QPushButton;
class QRadioButton;
class QLabel;

// Dialog results besides the error codes.
inline constexpr int kDialogFinished = 1;
inline constexpr int kDialogCancelled = 2;
inline constexpr int kDialogAbnormal = 3;

// Control ids.
enum EyeOneDlgControl {
    kIdStripMode = 26000,
    kIdSpotMode = 26001,
    kIdGrid = 26004,
    kIdModeGroup = 26037,
    kIdArrowLeft = 26038,
    kIdArrowRight = 26039,
    kIdInstructions = 26040,
    kIdArrowUp = 26041,
    kIdArrowDown = 26042,
    kIdFinish = 26043,
    kIdCancel = 2,
    kIdLabel = 28003,
    kIdFilterLine = 28004,
};

// How the dialog reads the instrument; simulation reads the sheet's targets.
struct EyeOneDlgSetup {
    ScanRequest request;
    bool simulation = false;
    int16_t filter = 2;  // 1 none, 2 UV cut
    std::string labProfile;
};

class CEyeOneDlg : public QDialog {
public:
    CEyeOneDlg(const EyeOneDlgSetup& setup, QWidget* parent);
    ~CEyeOneDlg() override;

    // Runs the dialog modally: 1 finished, 2 cancelled, or the error code it ended with.
    int DoModal();

    // What tests look at.
    CCellCtrl* Grid() const { return grid_; }
    MarkLegend* Legend() const { return legend_; }
    double Tolerance() const { return tolerance_; }
    int RowHeight() const { return rowHeight_; }
    int ColumnWidth() const { return columnWidth_; }
    int Strips() const { return strips_; }
    int StripLength() const { return stripLength_; }
    int CurrentRow() const { return currentRow_; }
    int CurrentColumn() const { return currentColumn_; }
    bool Busy() const { return busy_.load(); }
    bool SpotMode() const { return mode_.load() == 1; }
    QString RowLabel(int row) const;
    QString ColumnLabel(int column) const;
    // Readings handed over so far (tests wait for them).
    int Readings() const { return readings_; }

    int16_t CheckDeltaE(int index, const float* sample) const;
    int FailedRow(int column) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void accept() override {}

private:
    bool Initialise();
    void LayoutControls();
    void PlaceLegend();
    void EndWithError(int code);
    void StartWorker();
    void StopWorker();
    void WorkerLoop(int mode);
    // Dialog thread: a reading the worker made.
    void OnStripRead(std::vector<float> samples, bool ok, int count, int column);
    void OnSpotRead(std::vector<float> sample, bool ok, int row, int column);
    void OnWorkerDone(int code);
    // Dialog thread: whether a simulated press now starts a reading (see awaiting_press.h).
    void SetAwaitingPress(bool awaiting);

    void SetCursorCell();
    void RedrawCursorCells();
    void UpdateNavigation();
    void UpdateFinish();
    void FocusFirstArrow();
    void SetDefaultButton(int id);
    bool Measured(int row, int column) const;
    bool ColumnHasFailed(int column) const { return FailedRow(column) >= 0; }
    bool AnyColumnFailed() const;

    void OnStripMode();
    void OnSpotMode();
    void OnArrowLeft();
    void OnArrowRight();
    void OnArrowUp();
    void OnArrowDown();
    void OnFinish();
    void OnClickCell(const QPoint& point);
    int CheckChartId();
    int SheetIndex(int row, int column) const { return (strips_ - 1 - column) * stripLength_ + (stripLength_ - 1 - row); }

    EyeOneDlgSetup setup_;
    CIniCtrl& settings_;
    double tolerance_ = 10.0;
    int total_ = 0;
    int stripLength_ = 0;
    int strips_ = 0;
    int rowHeight_ = 0;
    int columnWidth_ = 0;
    // Moved by the dialog's thread while no reading is processed; the worker reads
    // them once it has marked itself busy.
    std::atomic<int> currentRow_{0};
    std::atomic<int> currentColumn_{0};
    bool arrows_[4] = {};  // up, down, left, right
    bool finishFocused_ = false;
    int readings_ = 0;
    std::vector<std::vector<std::array<double, 3>>> measuredGrid_;  // [row][column]

    std::atomic<bool> busy_{false};
    std::atomic<bool> finishRequested_{false};
    std::atomic<bool> cancelRequested_{false};
    std::atomic<bool> simulatedPress_{false};
    std::atomic<int> mode_{0};  // 0 strip, 1 spot
    std::atomic<bool> stopWorker_{false};
    std::thread worker_;

    CCellCtrl* grid_ = nullptr;
    MarkLegend* legend_ = nullptr;
    QRadioButton* stripRadio_ = nullptr;
    QRadioButton* spotRadio_ = nullptr;
    QPushButton* arrowButtons_[4] = {};
    QPushButton* finish_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QWidget* instructions_ = nullptr;
    QWidget* group_ = nullptr;
    QLabel* label_ = nullptr;
    QLabel* filterLine_ = nullptr;
    std::vector<QLabel*> rowLabels_;
    std::vector<QLabel*> columnLabels_;
    int startError_ = 0;
};

// The tones after a reading: failed (status 0) 170 Hz for 300 ms, else 400 Hz for 90 ms.
void PlayBeep(int16_t status);
