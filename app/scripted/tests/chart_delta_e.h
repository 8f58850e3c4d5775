#pragma once
// The colour differences of a measured chart as the precision check takes them: every patch's
// Delta E against its target after the paper-white correction, read back from the log the
// program's precision scoring writes (the same lines for a chart measured in a run and for one
// scored here).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "common/xcr_param.h"
#include "measure/handheld/hand_held.h"
#include "models/model_table.h"
#include "workflow/precision/calib_paper_white.h"

namespace scripted_runs {

struct ChartDeltaE {
    double mean = -1;
    double largest = -1;
};

// The patches' Delta E of the last scoring in a precision log ("start GetDeltaEAverage", then a
// line "<tab>patch<tab>Delta E<tab>L*<tab>a*<tab>b*" for every patch that is not paper white).
inline ChartDeltaE DeltaEOfLastScoring(const std::string& log) {
    const size_t start = log.rfind("start GetDeltaEAverage");
    if (start == std::string::npos) return {};
    std::istringstream lines(log.substr(start, log.find("deltaEAve(", start) - start));
    std::vector<double> values;
    std::string line;
    while (std::getline(lines, line)) {
        int patch = 0;
        double deltaE = 0;
        if (std::sscanf(line.c_str(), "\t%d\t%lf\t", &patch, &deltaE) == 2) values.push_back(deltaE);
    }
    if (values.empty()) return {};
    return {std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size()),
            *std::max_element(values.begin(), values.end())};
}

// A chart's measured values (L*, a*, b* of every patch) scored against its targets as the precision
// check scores them: the hand-held instrument's targets for its ultraviolet-cut filter, the chart's
// device values, the media's thresholds and L* shift limit. logPath receives the scoring's log.
inline ChartDeltaE ScoreChart(const std::filesystem::path& program, const std::string& driver, int32_t calibIndex,
                              const std::vector<double>& measured, const std::filesystem::path& logPath) {
    models::CModelTable models(program / "Resources", [](int32_t) { return std::string(); });
    if (models.LoadModelTable() != kTrue) ADD_FAILURE() << "the model table does not load";
    const uint16_t model = models.GetModelIndex(driver.c_str());
    models.LoadModelInfo(model, driver.c_str());
    models::CALIB_INDEX index;
    if (model >= models.modelCount() || !models.GetCalibIndex(model, calibIndex, index, false)) {
        ADD_FAILURE() << "no index " << calibIndex << " for " << driver;
        return {};
    }
    double thresholds[4] = {};
    models.GetCorrectThresholds(model, index.mediaId, thresholds);

    XCR_PARAM param{};
    CHART_TIFF_INFO chart{};
    param.blockSize = kXcrBlockSize;
    param.chartInfo = &chart;
    // The plug-in draws the chart for a printer's serial and its black ink.
    param.blackInkFlag = 1;
    std::memcpy(param.printerSerial, "0000000000", 10);
    std::snprintf(param.printerModel, sizeof param.printerModel, "%s", driver.c_str());
    std::snprintf(param.baseCalibIndex, sizeof param.baseCalibIndex, "%06d", calibIndex);
    std::snprintf(param.calibIndex, sizeof param.calibIndex, "%06d", calibIndex);
    CHandHeld device((program / "PlugIns" / "Spectrophotometer").string());
    int rowLength = 0;
    const int opened = device.Open(&param);
    const int made = opened == 0 ? device.MakeChart(&param) : -1;
    const int loaded = made == 0 ? device.LoadTargets(&param, /*ultraviolet cut*/ 0, &rowLength) : -1;
    if (opened != 0 || made != 0 || loaded != 0) {
        ADD_FAILURE() << "the chart's targets do not load: " << opened << " " << made << " " << loaded;
        return {};
    }
    const int32_t patches = device.PatchCount(), channels = device.ValueCount();
    if (measured.size() != static_cast<size_t>(patches) * 3) {
        ADD_FAILURE() << measured.size() / 3 << " measured patches for " << patches << " targets";
        return {};
    }
    std::vector<double> targets(measured.size());
    std::vector<int32_t> values(static_cast<size_t>(patches * channels));
    param.targetValues = targets.data();
    device.CopyTargets(&param);
    device.CopyDeviceValues(values.data());
    device.Close(&param);
    workflow::CCalibPaperWhite paperWhite;
    paperWhite.SetLogFile(logPath.string());
    double average = -1;
    EXPECT_EQ(paperWhite.Run(patches, channels, values.data(), targets.data(), measured.data(), thresholds,
                             &average, models.GetPaperDiffColor(model, index.mediaId, 1), nullptr),
              workflow::kPaperWhiteOk);
    std::ifstream in(logPath, std::ios::binary);
    const ChartDeltaE scored = DeltaEOfLastScoring(std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_NEAR(scored.mean, average, 1e-3);
    return scored;
}

}  // namespace scripted_runs
