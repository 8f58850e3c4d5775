#pragma once
// The measurement-file import: the operator measures the printed chart with the
// instrument's own software and saves a measurement file; Measure imports it through
// a file-open dialog, checks it against the chart and its targets, and shows the
// result dialog with the file's name.

#include <string>
#include <vector>

#include "measure/core/measure_device.h"

inline constexpr PlugInTraits kSpectrolinoTraits = {"OXTRSpectrolino", "SpectroScan", "Spectrolino.tif",
                                                    "SpectroScan", 0};

// ReadMeasurementFile modes.
inline constexpr int kReadImport = 0;
inline constexpr int kReadTargets = 1;

class CSpectrolino : public CEyeOne {
public:
    explicit CSpectrolino(std::string moduleFolder = {}) : CEyeOne(kSpectrolinoTraits, std::move(moduleFolder)) {}

    // The core's opening with this plug-in's name and kind; the instrument
    // generation is left as the program set it, since there is no instrument to ask.
    int Open(XCR_PARAM* param) override;
    int Measure(XCR_PARAM* param) override;

    // Reads a measurement file: import mode into the chart scan, target mode into the
    // target array. Sets the patch count, filter (0 UV or unknown, 1 none, -1 other)
    // and row length of the file; 0, -15 with the detail at the block, or the reader's
    // result.
    int ReadMeasurementFile(XCR_PARAM* param, int mode, const char* path, int* patchCount, int* filter,
                            int* rowLength);
    // Targets of the chart data folder: kind 0 Target_UV.txt, 1 Target.txt; the
    // kind receives the target file's filter reading.
    int LoadSpectrolinoTargets(XCR_PARAM* param, int* filterKind, int* rowLength);
    // The plug-in's settings folder and its last-folder file.
    std::string SettingsFolder() const;
    const std::vector<LabValue>& ChartScan() const { return chartScan_; }

private:
    int RunMeasure(XCR_PARAM* param);

    std::vector<LabValue> chartScan_;
};

// The folder part of a path, with its trailing separator; empty without one.
std::string FolderOf(const std::string& path);
