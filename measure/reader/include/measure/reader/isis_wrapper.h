#pragma once
// The chart reader through its maker's SDK library: loads and binds the library,
// sets the colour and chart options and wraps each call in an operation with codes
// of its own. Used by one thread at a time: the host's before the first dialog
// and after the last, a dialog's worker while it is open.

#include <cstdint>
#include <memory>

#include "platform/module.h"

// The chart's layout as the reader needs it; the lengths are in the reader's unit.
struct ChartGeometry {
    uint32_t patchCount;  // rows x columns
    uint32_t rows;
    uint32_t columns;
    float chartWidth;
    float patchWidth;
    float patchHeight;
    float barWidth;
    float barHeight;
    float paperEdgeToBar;
    float barToFirstLine;
    float markerDistance;
    float markerToPatch;
};

// Wrapper result codes.
enum i1iSis_ErrCode {
    kIsisOk = 0,
    kIsisFailed = 1,        // an SDK call reported failure
    kIsisNotConnected = 2,  // no reader, or not yet asked
    kIsisNoMemory = 3,
    kIsisNotLoaded = 4,     // the library or one of its entries is missing
    kIsisBadArgument = 5,   // a null or empty argument, or an option the reader refused
    kIsisUnexpected = 100,
};

class OXTRi1iSis {
public:
    OXTRi1iSis() = default;
    virtual ~OXTRi1iSis();
    OXTRi1iSis(const OXTRi1iSis&) = delete;
    OXTRi1iSis& operator=(const OXTRi1iSis&) = delete;

    // Loads and binds the library, finds the reader and sets the colour options;
    // closes itself on any failure.
    int Load(const char* path);
    // Resets a connected reader, unloads the library and forgets the chart.
    int Close();
    int Unload();
    int IsConnected();
    int SetOption(const char* key, const char* value);
    // "MeasurementFlow" and then "IlluminationMode": "0" for a non-zero flag, else "1".
    int SetMeasurementFlow(uint8_t flag);
    int SetChartDefinition(const ChartGeometry* geometry);
    // 0 inserted, 1 not yet, 100 a reader error.
    int IsChartInserted();
    int TriggerPreScan();
    int TriggerMeasurement(int mode);
    int MoveHome();
    int GetTriStimulus(float lab[3], int row, int column);
    // Reads the chart column by column: sample i is row i mod rows of column i div
    // rows. 5 when count is below the chart's patch count.
    int ReadAllPatches(float* samples[], uint32_t count, uint32_t* read);

    bool Connected() const { return connected_ != 0; }
    bool Loaded() const { return library_.IsLoaded(); }

private:
    uint8_t connected_ = 0;
    std::unique_ptr<ChartGeometry> chart_;
    platform::Module library_;
};

// The wrapper's code as a measuring plug-in result.
int MapReaderResult(int code);
