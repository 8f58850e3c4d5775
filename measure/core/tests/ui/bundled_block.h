#pragma once
// A parameter block for the bundled chart of one printer and media, with the
// program's three arrays, and a copy of a plug-in folder that a test may change
// (simulation mode, target files).

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/xcr_param.h"

struct BundledBlock {
    XCR_PARAM param{};
    std::vector<int32_t> deviceValues;
    std::vector<double> targets;
    std::vector<double> measured;

    BundledBlock() {
        param.blockSize = kXcrBlockSize;
        std::strcpy(param.printerModel, "ORVEX Lumino 7100");
        std::strcpy(param.baseCalibIndex, "001521");
        std::strcpy(param.calibIndex, "001521");
        std::memcpy(param.printerSerial, "0000000000", 10);
        param.blackInkFlag = 1;
    }

    // The arrays of the chart's patch count; measured values start at -7.
    void AllocateArrays() {
        deviceValues.assign(static_cast<size_t>(param.patchCount) * 16, 0);
        targets.assign(static_cast<size_t>(param.patchCount) * 3, 0.0);
        measured.assign(static_cast<size_t>(param.patchCount) * 3, -7.0);
        param.deviceValues = deviceValues.data();
        param.targetValues = targets.data();
        param.measuredValues = measured.data();
    }
};

// Copies the measuring plug-ins' folder (module resources and one plug-in's folder)
// under root, with the plug-in's operation set to simulation when asked.
inline std::string CopyPlugInFolder(const std::filesystem::path& root, const std::string& plugIn, bool simulation) {
    namespace fs = std::filesystem;
    const fs::path copy = root / "PlugIns";
    fs::create_directories(copy);
    fs::copy(fs::path(MEASURE_PLUGIN_DIR) / "Resources", copy / "Resources", fs::copy_options::recursive);
    fs::copy(fs::path(MEASURE_PLUGIN_DIR) / plugIn, copy / plugIn, fs::copy_options::recursive);
    if (simulation) std::ofstream(copy / plugIn / "Resources" / "Operation.ini") << "OPE=U\n";
    return copy.string();
}
