/*
 * Binds the SDK library's entries into the one gTable and drives the table through them.
 * LoadTableSdk must succeed first, because the other calls use the bound pointers without testing
 * them. A measurement then runs CalibrateTable, PrepareRegistration, three position reads,
 * PrepareTableScan and one ScanTableRow a row, and ends with ReleaseTable. The OXi1_ functions at
 * the end pass the same entries to the shared I1 helpers, so button, calibration and info calls
 * reach the library the table uses.
 */
#include "measure/table/table_sdk.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "measure/core/i1_entries.h"
#include "measure/handheld/eyeone_sdk.h"
#include "platform/module.h"

namespace {

using PositionFn = int (*)(float*, float*);
using SetPositionFn = int (*)(float, float);
using ScanFn = int (*)(float, float, float, float);

// The binding: one a process, used by one thread at a time (the host before and
// after the dialogs, a dialog's worker while it runs).
struct TableSdk {
    platform::Module library;
    I1Entries::IntFn isConnected = nullptr;
    I1Entries entries;
    I1Entries::IntFn isTableConnected = nullptr;
    PositionFn getPosition = nullptr;
    SetPositionFn setPosition = nullptr;
    I1Entries::IntFn goHome = nullptr;
    ScanFn scan = nullptr;
    // True from the moment a table has answered until ReleaseTable; it decides whether there is a
    // head to send home.
    bool tableFound = false;
} gTable;

template <typename Fn>
bool Bind(Fn& slot, const char* name) {
    slot = gTable.library.Function<Fn>(name);
    return slot != nullptr;
}

// Every entry the plug-in calls, the trigger of the exported spot and strip
// readings among them; a library without one is not used.
bool BindAll() {
    bool ok = Bind(gTable.isConnected, "I1_IsConnected");
    // Bind stands left of the &&, so the lookup goes on after a miss and each slot ends up with
    // its entry or null, not with a pointer from an earlier library.
    ok = Bind(gTable.entries.keyPressed, "I1_KeyPressed") && ok;
    ok = Bind(gTable.entries.availableSamples, "I1_GetNumberOfAvailableSamples") && ok;
    ok = Bind(gTable.entries.calibrate, "I1_Calibrate") && ok;
    ok = Bind(gTable.entries.getTriStimulus, "I1_GetTriStimulus") && ok;
    ok = Bind(gTable.entries.setOption, "I1_SetOption") && ok;
    ok = Bind(gTable.entries.getOption, "I1_GetOption") && ok;
    ok = Bind(gTable.isTableConnected, "I1_IsTableConnected") && ok;
    ok = Bind(gTable.getPosition, "I1_GetPosition") && ok;
    ok = Bind(gTable.setPosition, "I1_SetPosition") && ok;
    ok = Bind(gTable.goHome, "I1_GoToHomePosition") && ok;
    ok = Bind(gTable.scan, "I1_Scan") && ok;
    ok = Bind(gTable.entries.trigger, "I1_TriggerMeasurement") && ok;
    return ok;
}

int SetOption(const char* key, const char* value) {
    return gTable.entries.setOption(key, value);
}

void SetNumberOption(const char* key, int value) {
    char text[32] = {};
    std::snprintf(text, sizeof text, "%d", value);
    SetOption(key, text);
}

}  // namespace

bool TableSdkLoaded() {
    return gTable.library.IsLoaded();
}

uint8_t LoadTableSdk(const char* path) {
    // Loading again first parks the head and unloads the former library.
    if (gTable.library.IsLoaded()) ReleaseTable();
    if (path == nullptr || !gTable.library.Load(path)) return 1;
    // The || keeps the table question from running with missing entries. Just the low byte of the
    // answer counts, and 0 there means a table is connected. tableFound is still false, so the
    // release in this branch unloads without calling the table.
    if (!BindAll() || (gTable.isTableConnected() & 0xFF) != 0) {
        ReleaseTable();
        return 1;
    }
    // Set before the instrument type is checked, so a table with another instrument is still sent
    // home and reset on the way out.
    gTable.tableFound = true;
    const char* type = gTable.entries.getOption("DeviceType");
    // Compared with its terminator, stopping at the first difference: a shorter
    // text is never read beyond its end.
    if (type == nullptr || std::strncmp(type, "EyeOne", 7) != 0) {
        ReleaseTable();
        return 1;
    }
    SetOption("MeasurementMode", "ScanningReflectance");
    for (const auto& option : kI1ColourOptions) SetOption(option[0], option[1]);
    return 0;
}

uint8_t ReleaseTable() {
    if (gTable.tableFound) {
        // Cleared first, so a repeated release skips the table calls and goes straight to closing.
        gTable.tableFound = false;
        gTable.goHome();
        SetOption("I1TEnableElectrostaticFoil", "no");
        SetOption("I1THoldPosition", "no");
        SetOption("Reset", "All");
    }
    // Comes last, since the calls above live in the library it unloads.
    OXi1_Close();
    return 0;
}

// The answer to the foil option is ignored; a failure to reach home, to set the mode or to
// calibrate gives 1.
uint8_t CalibrateTable() {
    SetOption("I1TEnableElectrostaticFoil", "yes");
    if (gTable.goHome() != 0) return 1;
    if (SetOption("MeasurementMode", "ScanningReflectance") != 0) return 1;
    return gTable.entries.calibrate() != 0 ? 1 : 0;
}

uint8_t PrepareRegistration() {
    SetOption("I1TEnableElectrostaticFoil", "yes");
    gTable.setPosition(110.0f, 110.0f);
    // The arm is let go after the head has been moved, so that the operator can then guide it by
    // hand.
    SetOption("I1THoldPosition", "no");
    SetOption("I1TIsVisorCoordinate", "yes");
    return 0;
}

uint8_t GetTablePosition(float* x, float* y) {
    if (x == nullptr || y == nullptr) return 1;
    return gTable.getPosition(x, y) != 0 ? 1 : 0;
}

uint8_t ScanTable(float x1, float y1, float x2, float y2) {
    // Answers 2 and 9 stay separate because ScanTableRow gives up on them, while it tries again
    // after other failures.
    switch (gTable.scan(x1, y1, x2, y2)) {
        case 0:
            return kScanDone;
        case 2:
            return kScanAnswered2;
        case 9:
            return kScanAnswered9;
        default:
            return kScanFailed;
    }
}

// Speeds are the pitch less a margin, divided by a time a. With t = 0.01 and pitch 10, a is 3 *
// 0.01 + 0.0046 = 0.0346, so fast is 6.5 / a = 187, slow is 5.5 / a = 158, and the delay is 200.
uint8_t ComputeScanTiming(float pitch, int* fast, int* slow, int* delay) {
    if (fast == nullptr || slow == nullptr || delay == nullptr) return 1;
    const char* text = gTable.entries.getOption("IntegrationTime");
    // A missing option reads as 0; a is then 0.0046, so the divisions below still have a divisor.
    const float t = static_cast<float>(std::atof(text != nullptr ? text : ""));
    const float o = t > 0.011f ? 0.00884f : 0.0046f;
    const float a = 3 * t + o;
    *fast = static_cast<int>((pitch - 3.5f) / a);
    *slow = static_cast<int>((pitch - 4.5f) / a);
    *delay = (pitch < 10 ? 300 : 200) + (t > 0.011f ? 100 : 0);
    return 0;
}

// Measures along x in the last row and drops fractions twice. From 10.5 to 209.5 with 12 patches
// there are 199 units over 11 gaps, which gives 18. Returns 0 for a record that has no gap to
// measure.
float ComputePatchPitch(const TABLE_SCAN_PARAM* record) {
    if (record == nullptr || record->patchCount < 2 || record->rowLength < 2) return 0.0f;
    const float difference = record->x3 - record->x2;
    const auto whole = static_cast<uint32_t>(std::abs(static_cast<int32_t>(std::trunc(difference))));
    return static_cast<float>(whole / (record->rowLength - 1));
}

uint8_t GetRowEnds(int row, const TABLE_SCAN_PARAM* record, float start[2], float end[2]) {
    if (record == nullptr || record->patchCount < 2 || record->rowLength < 2) return 1;
    const uint32_t rows = record->patchCount / record->rowLength;
    // One row has no second side to space rows along.
    if (rows < 2 || start == nullptr || end == nullptr) return 1;
    // Point 4 closes the parallelogram, so a chart lying askew keeps its slant in the right-hand
    // ends too.
    const double x4 = static_cast<double>(record->x1) + record->x3 - record->x2;
    const double y4 = static_cast<double>(record->y1) + record->y3 - record->y2;
    // Runs from 0 in the first row to 1 in the last whole row, where points 2 and 3 are taken to
    // lie. With 7 rows between y 20 and y 200, row 1 has share 1/6 and starts at y 50.
    const double share = static_cast<double>(row) / (rows - 1);
    start[0] = static_cast<float>(record->x1 + (record->x2 - record->x1) * share);
    start[1] = static_cast<float>(record->y1 + (record->y2 - record->y1) * share);
    end[0] = static_cast<float>(x4 + (record->x3 - x4) * share);
    end[1] = static_cast<float>(y4 + (record->y3 - y4) * share);
    return 0;
}

uint8_t PrepareTableScan(TABLE_SCAN_PARAM* record) {
    if (record == nullptr || record->patchCount < 2 || record->rowLength < 2) return 1;
    if (record->patchCount / record->rowLength < 2) return 1;
    // Draws both row ends half a unit inwards, in the caller's record and before the pitch is
    // taken, so the pitch belongs to the shortened row. Expects x to grow from point 2 to point 3.
    record->x1 += 0.5f;
    record->x2 += 0.5f;
    record->x3 -= 0.5f;
    const float pitch = ComputePatchPitch(record);
    // Also keeps the speeds positive, as the slow one subtracts 4.5 from the pitch.
    if (pitch < kMinimumPitch) return 1;
    record->pitch = pitch;
    int fast = 0, slow = 0, delay = 0;
    if (ComputeScanTiming(pitch, &fast, &slow, &delay) != 0) return 1;
    record->fastSpeed = fast;
    record->slowSpeed = slow;
    SetNumberOption("I1TScanDelay", delay);
    // Undoes the visor setting that PrepareRegistration made for reading the corners.
    SetOption("I1TIsVisorCoordinate", "no");
    return 0;
}

// Expects a record that PrepareTableScan has accepted, which ensures two rows and two patches a
// row for GetRowEnds. On success got equals n; after three short scans it holds the last count
// available.
uint8_t ScanTableRow(int row, const TABLE_SCAN_PARAM* record, uint8_t* direction, float* samples[], int n,
                     int* got) {
    if (row < 0 || record == nullptr || direction == nullptr || samples == nullptr || got == nullptr) return 1;
    *got = 0;
    float start[2] = {}, end[2] = {};
    GetRowEnds(row, record, start, end);
    const int rowLength = static_cast<int>(record->rowLength & 0xFFFF);
    for (uint32_t k = 0; k < 3; ++k) {
        // Slows down in halves: with fast 187 and slow 158 the tries run at 187, 173 and 158.
        const int speed = record->fastSpeed -
                          static_cast<int>((static_cast<uint32_t>(record->fastSpeed - record->slowSpeed) * k) >> 1);
        SetNumberOption("I1TScanSpeed", speed);
        // Remembered because the flag is flipped right after the scan, whatever its outcome: the
        // next try or row starts from the end where this one should have stopped.
        const uint8_t backwards = *direction;
        const uint8_t scanned = backwards == 0 ? ScanTable(start[0], start[1], end[0], end[1])
                                               : ScanTable(end[0], end[1], start[0], start[1]);
        *direction = backwards == 0 ? 1 : 0;
        if (scanned == kScanAnswered2 || scanned == kScanAnswered9) return 1;
        if (scanned != kScanDone) continue;
        const int available = gTable.entries.availableSamples();
        *got = available;
        if (available < n) continue;
        // A backward scan delivers the last patch first. In a row of 12, patch 0 is then sample
        // 11, so samples[j] keeps the order from the row's start.
        for (int j = 0; j < n; ++j) gTable.entries.getTriStimulus(samples[j], backwards == 1 ? rowLength - 1 - j : j);
        *got = n;
        return 0;
    }
    return 1;
}

// Just unloads the library. Parking the head is the part of ReleaseTable, which does that first
// and then calls this.
uint8_t OXi1_Close() {
    gTable.library.Free();
    return 0;
}

uint8_t OXi1_Calibrate() {
    return I1Calibrate(gTable.entries);
}

uint8_t OXi1_KeyPressed() {
    return I1KeyPressed(gTable.entries);
}

uint8_t OXi1_LabScan(float* samples[], int n, int* got) {
    return I1LabScan(gTable.entries, samples, n, got);
}

uint8_t OXi1_LabSpot(float lab[3]) {
    return I1LabSpot(gTable.entries, lab);
}

uint8_t OXi1_GetInfo(char info[kInfoSlots][kInfoSlotBytes]) {
    return I1GetInfo(gTable.entries, info);
}

uint8_t OXi1_SetScanMethod(int spot) {
    return I1SetScanMethod(gTable.entries, spot);
}
