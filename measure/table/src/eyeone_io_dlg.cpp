/*
 * Runs the table's two waiting jobs behind a modal dialog with a cancel button. The registration
 * polls the instrument's button for three points and writes each table position into the caller's
 * record. The scan works on its own copy of that record and appends row after row to the caller's
 * buffer. Outside a simulation both need a table loaded beforehand; in a simulation they just let
 * time pass and leave record and buffer untouched.
 */
#include "measure/table/eyeone_io_dlg.h"

#include <QLabel>
#include <cctype>
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "measure/core/measure_device.h"
#include "measure/core/ui/dialog_support.h"
#include "measure/handheld/eyeone_sdk.h"
#include "platform/clock.h"
#include "platform/ui/beep.h"

namespace {

constexpr const char* kTitle = "Eye-One iO";
constexpr int kTextCancel = 3;
constexpr int kTextPointPrompt = 101;
constexpr int kTextScanning = 7;
constexpr uint32_t kSimulatedPointMs = 2000;
constexpr uint32_t kSimulatedScanMs = 5000;

constexpr WorkerDialogLayout kRegistrationLayout = {
    kTableRegistrationTemplate, 416, 145, QRect(33, 27, 350, 24), QRect(157, 76, 102, 23), false};
constexpr WorkerDialogLayout kScanLayout = {
    kTableScanTemplate, 326, 135, QRect(33, 33, 260, 14), QRect(112, 66, 102, 23), true};

}  // namespace

// ---------------------------------------------------------------------------
// Registration

ExecuteDialog::ExecuteDialog(TABLE_SCAN_PARAM* record, QWidget* parent)
    : WorkerDialog(kRegistrationLayout, kTitle, parent), record_(record) {}

// Parses the text by hand, so that snprintf sees nothing but a rebuilt integer conversion and its
// one argument. For point 2, "%s at %d" becomes "%s at 2": the %s is copied as text and never
// looks for an argument.
QString ExecuteDialog::FormatPointPrompt(const std::string& text, int point) {
    std::string shown;
    bool placed = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            shown += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            shown += '%';
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && std::strchr("-+ 0#", text[end]) != nullptr) ++end;
        // A zero counts as a flag, so the width starts with another digit: "%02d" splits into flag
        // 0 and width 2.
        const size_t widthAt = end;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (!placed && end < text.size() && (text[end] == 'd' || text[end] == 'i')) {
            char number[64] = {};
            // No more than the buffer shows is padded: a width of ten digits would take seconds.
            std::string spec = text.substr(i, widthAt - i);
            if (end > widthAt) {
                const std::string width = text.substr(widthAt, end - widthAt);
                // Three or more digits mean at least 100, so they become 63 without stoul, which
                // would throw on a very long number. Two digits are converted and capped: 99 gives
                // 63, 20 stays 20.
                spec += width.size() > 2 ? std::to_string(sizeof number - 1)
                                         : std::to_string(std::min<size_t>(std::stoul(width), sizeof number - 1));
            }
            spec += "d";
            std::snprintf(number, sizeof number, spec.c_str(), point);
            shown += number;
            placed = true;
            // Leaves i on the conversion letter; the loop's own step moves past it.
            i = end;
            continue;
        }
        // Just the percent sign is copied here; what follows it passes through as ordinary text.
        // This keeps a second %d, a "%ld" or a "%.2d" as written.
        shown += '%';
    }
    return QString::fromStdString(shown);
}

void ExecuteDialog::ShowPointPrompt(int point) {
    ShowText(FormatPointPrompt(TheMeasureApp().Settings().GetLocalizedText(kTextPointPrompt), point));
}

void ExecuteDialog::StorePoint(int index, float x, float y) {
    // Indexes run from 0 to 2, one below the number in the prompt; others are ignored.
    if (record_ == nullptr || index < 0 || index > 2) return;
    float* points[3][2] = {{&record_->x1, &record_->y1}, {&record_->x2, &record_->y2}, {&record_->x3, &record_->y3}};
    *points[index][0] = x;
    *points[index][1] = y;
}

void ExecuteDialog::SetTexts() {
    CIniCtrl& settings = TheMeasureApp().Settings();
    SetControlTextAndFont(settings, this, kTableRegistrationTemplate, kTextPointPrompt);
    // Set after the helper, so that the operator sees point 1 filled in and not the raw
    // placeholder.
    Text()->setText(FormatPointPrompt(settings.GetLocalizedText(kTextPointPrompt), 1));
    SetControlTextAndFont(settings, this, 2, kTextCancel);
}

// Returns 0 once three points are taken, kWorkerSilent on cancel, or the instrument error. Points
// stored before a cancel or an error remain in the record.
int ExecuteDialog::Work() {
    platform::Clock& clock = platform::CurrentClock();
    const bool simulation = Simulation();
    for (int i = 0; i < 3; ++i) {
        const uint32_t start = clock.TickCount();
        ShowPointPrompt(i + 1);
        int result = 0;
        for (;;) {
            if (simulation) {
                if (clock.TickCount() - start > kSimulatedPointMs) {
                    platform::ui::Beep(400, 90);
                    break;
                }
                clock.Sleep(10);
            } else {
                const uint8_t key = OXi1_KeyPressed();
                // An answer above kKeyWait is an error and one below it a press. Both leave the
                // loop, and result tells them apart.
                if (key > kKeyWait) result = kXcrInstrumentError;
                if (key != kKeyWait) break;
                clock.Sleep(100);
            }
            // Looked at after the button, so a press seen in the same pass wins over a cancel.
            if (Cancelled()) return kWorkerSilent;
        }
        if (result != 0) return result;
        if (simulation) continue;
        float x = 0, y = 0;
        if (GetTablePosition(&x, &y) != 0) return kXcrInstrumentError;
        // The tone follows a successful read of the position, so the operator hears it when the
        // point has been taken.
        platform::ui::Beep(400, 90);
        StorePoint(i, x, y);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Scan

CEyeOneiODialog::CEyeOneiODialog(double* measured, const TABLE_SCAN_PARAM& record, QWidget* parent)
    : WorkerDialog(kScanLayout, kTitle, parent), measured_(measured), record_(record) {}

void CEyeOneiODialog::SetTexts() {
    CIniCtrl& settings = TheMeasureApp().Settings();
    SetControlTextAndFont(settings, this, kTableScanTemplate, kTextScanning);
    SetControlTextAndFont(settings, this, 2, kTextCancel);
}

int CEyeOneiODialog::Work() {
    if (Simulation()) return SimulatedWait(kSimulatedScanMs);
    const int result = ScanChart();
    return result == kXcrCancelled ? kWorkerSilent : result;
}

// Scans patchCount / n whole rows: 150 patches in rows of 20 give 7 rows, and the last 10 patches
// keep the values the buffer came with. The buffer needs room for three doubles a scanned patch.
int CEyeOneiODialog::ScanChart() {
    try {
        const int n = static_cast<int>(record_.rowLength & 0xFFFF);
        if (n < 1 || measured_ == nullptr) return kXcrInstrumentError;
        const uint32_t rows = record_.patchCount / static_cast<uint32_t>(n);
        std::vector<float> samples(static_cast<size_t>(n) * 3);
        std::vector<float*> pointers(static_cast<size_t>(n));
        for (int j = 0; j < n; ++j) pointers[static_cast<size_t>(j)] = &samples[static_cast<size_t>(j) * 3];
        // Moves the corners of record_ inwards in place, so it stands before the loop and is meant
        // to run once for a record.
        if (PrepareTableScan(&record_) != 0) return kXcrInstrumentError;
        // Kept across rows, because ScanTableRow flips it after each pass: without retries row 0
        // runs forwards, row 1 backwards, and the arm saves the empty return.
        uint8_t direction = 0;
        size_t next = 0;
        for (uint32_t row = 0; row < rows; ++row) {
            if (Cancelled()) return kXcrCancelled;
            std::fill(samples.begin(), samples.end(), 0.0f);
            int got = 0;
            if (ScanTableRow(static_cast<int>(row), &record_, &direction, pointers.data(), n, &got) != 0)
                return kXcrInstrumentError;
            // ScanTableRow has already put the patches in row order, so backward rows need no
            // turning here.
            for (float value : samples) measured_[next++] = value;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return kXcrOutOfMemory;
    } catch (const std::exception&) {
        return kXcrInternal;
    }
}
