/*
 * Runs the two operator steps of a chart reading, waiting for the sheet and then scanning it, each
 * as the Work of its own dialog. Both steps use the reader they were handed and fall back to a
 * timed wait in simulation mode or when there is no reader. With a real reader, Work returns 0
 * when the step is done, kWorkerSilent after a cancel and an error code otherwise, and the reader
 * is told to move home before a cancel or an error is returned.
 */
#include "measure/reader/eyeone_isis_dlg.h"

#include <exception>
#include <new>
#include <vector>

#include "measure/core/measure_device.h"
#include "measure/core/ui/dialog_support.h"
#include "platform/clock.h"

namespace {

constexpr const char* kTitle = "Eye-One iSis";
constexpr int kTextInsert = 100;
constexpr int kTextReading = 1;
constexpr int kTextCancel = 2;
// Each dialog waits this long by itself, so a simulated measurement spends more than 2 x 5000 =
// 10000 ms in total.
constexpr uint32_t kSimulatedWaitMs = 5000;
constexpr uint32_t kPollMs = 10;

constexpr WorkerDialogLayout kWaitLayout = {
    kReaderWaitTemplate, 416, 135, QRect(28, 33, 360, 14), QRect(157, 66, 102, 23), true};
constexpr WorkerDialogLayout kScanLayout = {
    kReaderScanTemplate, 326, 135, QRect(33, 33, 260, 14), QRect(112, 66, 102, 23), true};

}  // namespace

// ---------------------------------------------------------------------------
// Waiting for the chart

ExecuteDialog::ExecuteDialog(OXTRi1iSis* reader, QWidget* parent)
    : WorkerDialog(kWaitLayout, kTitle, parent), reader_(reader) {}

void ExecuteDialog::SetTexts() {
    CIniCtrl& settings = TheMeasureApp().Settings();
    SetControlTextAndFont(settings, this, kReaderWaitTemplate, kTextInsert);
    SetControlTextAndFont(settings, this, 2, kTextCancel);
}

int ExecuteDialog::Work() {
    platform::Clock& clock = platform::CurrentClock();
    // A missing reader counts as simulation, so below this line reader_ may be used wherever
    // simulation is false.
    const bool simulation = Simulation() || reader_ == nullptr;
    const uint32_t start = clock.TickCount();
    for (;;) {
        // Cancel is tested before the reader is asked, so it wins over a chart that arrives during
        // the same pass.
        if (Cancelled()) {
            if (!simulation) reader_->MoveHome();
            return kWorkerSilent;
        }
        if (simulation) {
            // The comparison is strict: with exact 10 ms sleeps, 5000 ms elapsed still polls once
            // more and 5010 ends the wait.
            if (clock.TickCount() - start > kSimulatedWaitMs) return 0;
        } else {
            // 0 means the chart is in and 1 means not yet; a lost connection or an unknown answer
            // gives another value and ends the wait.
            const int inserted = reader_->IsChartInserted();
            if (inserted == 0) return 0;
            if (inserted != 1) {
                reader_->MoveHome();
                return kXcrInstrumentError;
            }
        }
        clock.Sleep(kPollMs);
    }
}

// ---------------------------------------------------------------------------
// Scan

CEyeOneiSisDialog::CEyeOneiSisDialog(OXTRi1iSis* reader, const ChartGeometry& geometry, double* chartScan,
                                     QWidget* parent)
    : WorkerDialog(kScanLayout, kTitle, parent), reader_(reader), geometry_(geometry), chartScan_(chartScan) {}

void CEyeOneiSisDialog::SetTexts() {
    CIniCtrl& settings = TheMeasureApp().Settings();
    SetControlTextAndFont(settings, this, kReaderScanTemplate, kTextReading);
    SetControlTextAndFont(settings, this, 2, kTextCancel);
}

int CEyeOneiSisDialog::Work() {
    if (Simulation() || reader_ == nullptr) return SimulatedWait(kSimulatedWaitMs);
    const int result = MeasureChart();
    return result == kXcrCancelled ? kWorkerSilent : result;
}

int CEyeOneiSisDialog::MeasureChart() {
    int result = 0;
    try {
        const size_t patches = geometry_.patchCount;
        // The pointers lead into this one block, so it must not be resized once they are set.
        std::vector<float> triples(patches * 3, 0.0f);
        std::vector<float*> pointers(patches);
        for (size_t i = 0; i < patches; ++i) pointers[i] = &triples[i * 3];
        if (reader_->TriggerPreScan() != 0) {
            result = kXcrInstrumentError;
        } else {
            // One pass covers two rows, and an odd last row takes a pass of its own: 4 rows start
            // passes at 0 and 2, 5 rows at 0, 2 and 4.
            for (uint32_t row = 0; row < geometry_.rows && result == 0; row += 2) {
                if (Cancelled()) {
                    result = kXcrCancelled;
                } else if (reader_->TriggerMeasurement(0) != 0) {
                    result = kXcrInstrumentError;
                }
            }
        }
        uint32_t read = 0;
        if (result == 0 && reader_->ReadAllPatches(pointers.data(), geometry_.patchCount, &read) != 0)
            result = kXcrInstrumentError;
        // The wrapper can succeed with fewer patches than asked for when rows times columns falls
        // short of the patch count.
        if (result == 0 && read < geometry_.patchCount) result = kXcrSampleCount;
        // The caller's array, patchCount * 3 doubles long, is written only after a complete
        // reading, so a failed or cancelled scan leaves its old values.
        if (result == 0) {
            for (size_t i = 0; i < patches * 3; ++i) chartScan_[i] = triples[i];
        }
    } catch (const std::bad_alloc&) {
        result = kXcrOutOfMemory;
    } catch (const std::exception&) {
        result = kXcrInternal;
    }
    // The result of MoveHome is dropped, so the first error is the one returned.
    if (result != 0) reader_->MoveHome();
    return result;
}
