#pragma once
// The chart reader's device object: the measuring core with the reader's names,
// its chart geometry file, and its measurement: wait for the chart, scan it, check
// it against the targets and show the result.

#include <memory>

#include "measure/core/measure_device.h"
#include "measure/reader/isis_wrapper.h"

struct RESULT_DISP_PARAM;

inline constexpr PlugInTraits kReaderTraits = {"OXTRi1iSis", "Eye-One iSis", "i1iSis.tif", "Eye-One iSis", 1};

class CEyeOneiSis : public CEyeOne {
public:
    explicit CEyeOneiSis(std::string moduleFolder = {}) : CEyeOne(kReaderTraits, std::move(moduleFolder)) {}
    ~CEyeOneiSis() override;

    int Measure(XCR_PARAM* param) override;

    // Reads OXTRi1iSis.ini of the model folder: -11 when it has no rows or columns.
    int ReadChartGeometry(XCR_PARAM* param, ChartGeometry* geometry);
    // Loads the reader (outside simulation mode), reads the geometry and hands it
    // over; opened is set once the library is loaded.
    int OpenChartReader(XCR_PARAM* param, ChartGeometry* geometry, int16_t* opened);
    // Loads the targets, widens them by the identification patches into the chart
    // target buffer (entries long) and checks the identification of the chart scan.
    int EvaluateChartScan(XCR_PARAM* param, RESULT_DISP_PARAM* record, ScanRequest* request, double* chartScan,
                          double* chartTargets, uint32_t entries);
    // Only Target_UV.txt (kind 0) is read; any other kind is -17 with detail 0x8.
    int LoadReaderTargets(XCR_PARAM* param, int filterKind, int* rowLength);

protected:
    std::vector<std::string> RequiredChartFiles(const std::string& chartImagePath,
                                                const std::string& modelFolder) const override;
    int ChartTargetKind() const override { return 0; }
    // The reader measures through its ultraviolet-cut filter: only targets read so.
    bool FilterAccepted(int filterReading, int) const override { return filterReading == 0; }
    bool WritesGeneration() const override { return false; }

private:
    int MeasureChart(XCR_PARAM* param, bool simulation, int16_t* opened);
    void CloseReader(int16_t opened);

    std::unique_ptr<OXTRi1iSis> reader_;
};
