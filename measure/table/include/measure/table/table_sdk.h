#pragma once
// The scanning table through its maker's SDK library: one process-wide binding of
// the library's entries, shared with the seven OXi1_ functions the plug-in exports,
// and the table driver that prepares the table, reads the registered corners and
// scans the chart row by row.

#include <cstdint>

// The table geometry of one measurement. Positions and the pitch are in the
// table's own units; point 4 (the last patch of the first row) is derived as
// point 1 + point 3 - point 2.
struct TABLE_SCAN_PARAM {
    uint32_t patchCount;  // with identification patches
    uint32_t rowLength;   // the scan reads the low 16 bits
    int32_t fastSpeed;
    int32_t slowSpeed;
    float pitch;
    float x1, y1;  // first patch of the first row
    float x2, y2;  // first patch of the last row
    float x3, y3;  // last patch of the last row
};

// ScanTable results.
inline constexpr uint8_t kScanDone = 0;
inline constexpr uint8_t kScanFailed = 1;
inline constexpr uint8_t kScanAnswered2 = 2;
inline constexpr uint8_t kScanAnswered9 = 3;

// The smallest patch pitch the table scans.
inline constexpr float kMinimumPitch = 6.0f;

// 0 ready; 1 when the library, one of its entries or a table is missing, or the
// instrument is of another type.
uint8_t LoadTableSdk(const char* path);
bool TableSdkLoaded();
// Sends the head home and resets the table when one was found; unloads. Always 0.
uint8_t ReleaseTable();
uint8_t CalibrateTable();
// Foil on, head to the middle, arm free, visor coordinates. Always 0.
uint8_t PrepareRegistration();
uint8_t GetTablePosition(float* x, float* y);
uint8_t ScanTable(float x1, float y1, float x2, float y2);
uint8_t ComputeScanTiming(float pitch, int* fast, int* slow, int* delay);
float ComputePatchPitch(const TABLE_SCAN_PARAM* record);
// 1 for a record of fewer than two patches, a row length below 2 or a single row.
uint8_t GetRowEnds(int row, const TABLE_SCAN_PARAM* record, float start[2], float end[2]);
uint8_t PrepareTableScan(TABLE_SCAN_PARAM* record);
// Scans one row in up to three tries, each in the other direction; samples[j]
// receives the j-th patch from the row's start.
uint8_t ScanTableRow(int row, const TABLE_SCAN_PARAM* record, uint8_t* direction, float* samples[], int n,
                     int* got);
